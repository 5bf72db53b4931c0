// format_levels [--check] FILE...: puts level files (any JSON files) in the canonical layout.
// Each rewrite is checked first: the new text must parse to exactly the value of the old one
// (the same keys in the same order, the same numbers), so the file loads as before. With --check
// nothing is written and the files not in the layout are listed (exit code 1 when there are any).
#include "engine/data/json_text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  bool check = false;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--check") check = true;
    else files.emplace_back(a);
  }
  if (files.empty()) {
    std::fputs("usage: format_levels [--check] FILE...\n", stderr);
    return 2;
  }
  int changed = 0, failed = 0;
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    const engine::Json value = engine::Json::parse(text, nullptr, false);
    if (!in || value.is_discarded()) {
      std::fprintf(stderr, "%s: not readable JSON\n", file.string().c_str());
      ++failed;
      continue;
    }
    const std::string canonical = engine::CanonicalJsonText(value);
    if (canonical == text) continue;
    if (engine::Json::parse(canonical, nullptr, false) != value) {
      std::fprintf(stderr, "%s: the canonical text would not read back the same; left alone\n", file.string().c_str());
      ++failed;
      continue;
    }
    ++changed;
    if (check) {
      std::printf("%s: not in the canonical layout\n", file.string().c_str());
      continue;
    }
    const std::filesystem::path temporary = file.string() + ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << canonical;
      if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", temporary.string().c_str());
        ++failed;
        continue;
      }
    }
    std::filesystem::rename(temporary, file);
    std::printf("%s: rewritten\n", file.string().c_str());
  }
  if (failed) return 2;
  return check && changed ? 1 : 0;
}
