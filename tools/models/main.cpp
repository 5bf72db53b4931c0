// trickshot_models: writes every generated model, template, clip, controller, effect, material
// and texture of the game into a build tree's asset folder.
//
//   trickshot_models --out build/assets [--readable]
//
// Models are written as binary glTF (.glb) and JSON compact, as the game ships them; --readable
// writes models as .gltf text and JSON indented instead, to read them or to compare what the two
// forms load.
// Files no longer generated since the last run (listed in .models-manifest) are removed.
#include "tools/models/content.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

int main(int argc, char** argv) {
  std::filesystem::path out;
  bool readable = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) out = argv[++i];
    else if (arg == "--readable") readable = true;
    else {
      std::fprintf(stderr, "usage: trickshot_models --out DIR [--readable]\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: trickshot_models --out DIR [--readable]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  // The files of the other generators in the same folder are left alone: only ours are tracked.
  const std::filesystem::path manifest = out / ".models-manifest";
  std::set<std::string> previous;
  {
    std::ifstream in(manifest);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) previous.insert(line);
  }

  trickshot::models::Output output{out, {}, 0, {}, readable};
  trickshot::models::WriteProps(output);
  trickshot::models::WriteMaterialsAndTextures(output);
  trickshot::models::WriteAnimations(output);
  trickshot::models::WriteCharacters(output);
  trickshot::models::WriteObjects(output);
  trickshot::models::WriteEffects(output);
  trickshot::models::WriteMeshAssets(output);

  // A file written last time but not this time is stale.
  for (const std::string& file : previous)
    if (!output.written.count(file)) {
      std::error_code ec;
      std::filesystem::remove(out / file, ec);
    }
  std::ofstream list(manifest, std::ios::trunc);
  for (const std::string& file : output.written) list << file << "\n";

  for (const std::string& e : output.errors) std::fprintf(stderr, "trickshot_models: %s\n", e.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("trickshot_models: %d files in %s (%.2f s)\n", output.files, out.string().c_str(), seconds);
  return output.errors.empty() ? 0 : 1;
}
