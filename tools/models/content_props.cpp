// Props, materials, textures and the mesh library's data asset.
#include "tools/models/content.h"
#include "tools/models/prop_kit.h"

#include "engine/render/texture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace trickshot::models {

using Json = nlohmann::ordered_json;

// The extension is joined straight onto the path, so callers pass paths without one. A failed
// write adds its message to errors and the run goes on; the name still enters written and files
// still goes up, so both count outputs attempted.
void Output::Text(const std::string& path, const std::string& extension, const std::string& text) {
  std::string error;
  if (!WriteFile(root / (path + extension), text, error)) errors.push_back(error);
  written.insert(path + extension);
  ++files;
}

// Picks the form by the readable flag: JSON text with its buffer embedded, or the binary
// container. Both come back as a string, so Text can store either one unchanged.
void Output::Model(const std::string& path, const ModelNode& model) {
  if (readable) Text(path, ".gltf", GltfText(model));
  else Text(path, ".glb", GlbBytes(model));
}

// The file name comes from the root node's name, so two models in one folder need different root
// names or the later one replaces the earlier.
void WriteProps(Output& out) {
  for (const PropModel& model : BuildPropKit()) out.Model("FBX/" + model.folder + "/" + model.root.name, model.root);
}

namespace {

// A null texture or a negative queue leaves its key out of the JSON altogether instead of writing
// an empty value.
Json MaterialJson(const char* shader, const char* color, const char* texture = nullptr, int queue = -1) {
  Json m{{"type", "Material"}, {"shader", shader}, {"color", color}};
  if (texture) m["mainTexture"] = texture;
  if (queue >= 0) m["renderQueue"] = queue;
  return m;
}

// RGBA pixels, top row first.
struct Image {
  int size;
  std::vector<uint8_t> rgba;
  // Pixels start as zeros, which is fully transparent black, four bytes each.
  explicit Image(int s) : size(s), rgba(size_t(s * s * 4), 0) {}
  // Channels are clamped to 0..1 and rounded to the nearest byte, so 0.8 becomes 204 and 1.3
  // becomes 255. x and y must lie in 0..size-1, as the index is computed from them directly.
  void Set(int x, int y, float r, float g, float b, float a) {
    uint8_t* p = &rgba[size_t((y * size + x) * 4)];
    p[0] = uint8_t(std::lround(std::clamp(r, 0.0f, 1.0f) * 255));
    p[1] = uint8_t(std::lround(std::clamp(g, 0.0f, 1.0f) * 255));
    p[2] = uint8_t(std::lround(std::clamp(b, 0.0f, 1.0f) * 255));
    p[3] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
  }
};

// Cubic ease from 0 at edge0 to 1 at edge1, flat beyond both. The edges must differ, since their
// difference is the divisor. Smooth(0.2, 0.26, 0.23) has t = 0.5 and gives 0.5; the shapes below
// use 1 - Smooth to fade outwards.
float Smooth(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A dark hole with a cracked, lighter rim, fading out at the edge.
Image BulletHole() {
  Image img(64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Samples pixel centres in a -1..1 square: x = 0 gives -0.984 and x = 63 gives 0.984. No
      // sample falls exactly on the centre, so the angle below is always defined.
      const float dx = (float(x) + 0.5f) / 32 - 1, dy = (float(y) + 0.5f) / 32 - 1;
      const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      // Eight cracks of different lengths.
      const float crackAngle = std::fmod(a + 3.14159f, 3.14159f / 4) - 3.14159f / 8;
      // The floor yields the sector number, 0 to 7, and its sine gives a repeatable length between
      // 0.55 and 0.85. Sector 0 gets 0.55; sector 1 gets 0.55 + 0.3 * 0.746, about 0.77.
      const float crackLength = 0.55f + 0.3f * std::abs(std::sin(std::floor((a + 3.14159f) / (3.14159f / 4)) * 2.3f));
      // Angle times radius is the distance along the arc, so a crack keeps the same width from
      // centre to tip instead of widening like a wedge. It fades to nothing at 0.06 / 4 = 0.015
      // from its middle line, about half a pixel, and over the last 0.1 of its length.
      const float crack = (1 - Smooth(0.0f, 0.06f, std::abs(crackAngle) * r * 4)) * (1 - Smooth(crackLength - 0.1f, crackLength, r));
      const float hole = 1 - Smooth(0.2f, 0.26f, r);
      const float rim = (1 - Smooth(0.3f, 0.42f, r)) * (1 - hole);
      // The strongest part wins. Adding them would make the places where cracks cross the rim more
      // opaque than either.
      const float alpha = std::max({hole, rim * 0.8f, crack * 0.75f});
      const float shade = hole > 0.5f ? 0.05f : 0.22f + 0.1f * rim;
      img.Set(x, y, shade, shade * 0.95f, shade * 0.9f, alpha);
    }
  return img;
}

// A white eighth note (head, stem, flag) for the radio's notes; tinted per particle.
Image Note() {
  Image img(64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      // Scales the offset from (24, 46) by the radii 12 and 8.5, so a plain distance of 1 traces
      // an ellipse wider than it is high.
      const float hx = (px - 24) / 12, hy = (py - 46) / 8.5f;
      const float head = 1 - Smooth(0.85f, 1.0f, std::sqrt(hx * hx + hy * hy));
      const float stem = (px > 33 && px < 37 && py > 10 && py < 46) ? 1.0f : 0.0f;
      // Rows run downwards, so the flag widens by 0.9 pixels per row below y = 10: at py = 20.5
      // its right edge is 35 + 9.45 = 44.45.
      const float flag = (px > 35 && px < 35 + (py - 10) * 0.9f && py > 10 && py < 26 && px < 50) ? 1.0f : 0.0f;
      const float a = std::max({head, stem, flag});
      // Colour stays white even where alpha is 0, so texture filtering at the outline does not
      // blend in a dark fringe.
      img.Set(x, y, 1, 1, 1, a);
    }
  return img;
}

// A white paper rectangle with a soft fold line, for confetti.
Image Paper() {
  Image img(32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The sheet is 20 by 28 pixels, and the clear border keeps its edges off the edge of the
      // texture.
      const bool inside = x >= 6 && x < 26 && y >= 2 && y < 30;
      const float fold = (x == 16) ? 0.85f : 1.0f;
      img.Set(x, y, fold, fold, fold, inside ? 1.0f : 0.0f);
    }
  return img;
}

// The aim line's cross-section (the ribbon's v runs down the rows): a bright core between dark
// borders, so the line reads on light and dark floors alike; tinted by the theme's colours.
Image AimLine() {
  Image img(32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const float across = std::abs((float(y) + 0.5f) / 16 - 1);  // 0 in the middle, 1 at the edges
      // Going outwards, the core fades between 0.42 and 0.52, the border holds shade 0.1 and alpha
      // 0.8 up to 0.86, and alpha then falls to 0 at 1.
      const float core = 1 - Smooth(0.42f, 0.52f, across);
      const float alpha = 1 - Smooth(0.86f, 1.0f, across);
      const float shade = 0.1f + 0.9f * core;
      img.Set(x, y, shade, shade, shade, alpha * (0.8f + 0.2f * core));
    }
  return img;
}

}  // namespace

void WriteMaterialsAndTextures(Output& out) {
  const struct {
    const char* path;
    Json json;
  } materials[] = {
      {"Materials/Prop", MaterialJson("Lit", "#FFFFFF")},
      {"Materials/Character", MaterialJson("Lit", "#FFFFFF")},
      {"Materials/Glow", MaterialJson("Unlit", "#FFE9A8")},
      {"Materials/Flat", MaterialJson("Unlit", "#FFFFFF")},
      {"Materials/Trail", MaterialJson("Lines", "#FFFFFF")},
      {"Materials/AimLine", MaterialJson("Lines", "#FFFFFF", "Textures/AimLine")},
      {"Materials/Marker", MaterialJson("Unlit/Transparent", "#FFFFFFB0")},
      {"Materials/RescueSign", MaterialJson("Unlit/Transparent", "#FFFFFF")},
      {"Materials/BulletHole", MaterialJson("Decal", "#FFFFFF", "Textures/BulletHole")},
      {"Materials/Particles/Additive", MaterialJson("Particles/Additive", "#FFFFFF")},
      {"Materials/Particles/Alpha", MaterialJson("Particles/Alpha", "#FFFFFF")},
      {"Materials/Particles/Notes", MaterialJson("Particles/Alpha", "#FFFFFF", "Textures/Note")},
      {"Materials/Particles/Confetti", MaterialJson("Particles/Alpha", "#FFFFFF", "Textures/Confetti")},
  };
  // The mainTexture values above are paths without an extension and must match the texture paths
  // written below.
  for (const auto& m : materials) out.JsonFile(m.path, m.json);
  const struct {
    const char* path;
    Image image;
  } textures[] = {{"Textures/BulletHole", BulletHole()}, {"Textures/Note", Note()}, {"Textures/Confetti", Paper()},
                  {"Textures/AimLine", AimLine()}};
  // PNGs go through the engine's writer and not through Text, so this loop has to create the
  // folder, record the name and count the file itself.
  for (const auto& t : textures) {
    std::error_code ec;
    const std::filesystem::path file = out.root / (std::string(t.path) + ".png");
    // The error code is not examined: if the folder could not be made, WritePng fails next and
    // that is what gets reported.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!engine::WritePng(file, t.image.size, t.image.size, t.image.rgba)) out.errors.push_back("cannot write " + file.string());
    out.written.insert(std::string(t.path) + ".png");
    ++out.files;
  }
}

void WriteMeshAssets(Output& out) {
  // One entry per prop kind, index = kind value; the character and player kinds list templates.
  const std::vector<std::string> kindOrder = {"StaticObject", "MoveableObject", "DynamicObject", "Character",
                                              "Bomb",         "Button",         "SpinningObject", "Destructible",
                                              "Player",       "Shield",         "Attractor",      "Floor"};
  const std::vector<KindNames> names = PropKindNames();
  Json lists = Json::array();
  // A kind that PropKindNames does not mention still gets an entry with an empty list. Skipping it
  // would shift later entries away from their kind value.
  for (const std::string& kind : kindOrder) {
    Json entry{{"meshType", kind}, {"meshNames", Json::array()}};
    for (const KindNames& k : names)
      if (k.kind == kind) entry["meshNames"] = k.names;
    // These two assignments come after the prop lookup, so they replace whatever it stored for the
    // two kinds.
    if (kind == "Character") entry["meshNames"] = {"Enemy", "EnemyBoss", "Hostage"};
    if (kind == "Player") entry["meshNames"] = {"Player"};
    lists.push_back(entry);
  }
  Json doc{{"type", "MeshAssets"},
           {"arrowMesh", "FBX/Arrows/ArrowOneWay"},
           {"arrowMesh2Way", "FBX/Arrows/ArrowTwoWay"},
           {"arrowMeshRotation", "FBX/Arrows/ArrowRotation"},
           {"characterDataList",
            {{{"prefab", "Characters/Enemy"}}, {{"prefab", "Characters/EnemyBoss"}}, {{"prefab", "Characters/Hostage"}},
             {{"prefab", "Characters/Player"}}}},
           {"meshDataList", lists},
           {"foldersToLoad", PropFolders()},
           {"meshesWithNoArrows", {"SecretWall4"}}};
  out.JsonFile("MeshAssets", doc);
}

}  // namespace trickshot::models
