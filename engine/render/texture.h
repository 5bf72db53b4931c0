// Texture: an RGBA8 image the renderer samples ("_MainTex"). Rows are stored bottom row first,
// as GL expects; loading from files flips them.
#pragma once

#include "engine/core/asset.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

class Texture : public Asset {
 public:
  static constexpr const char* kTypeName = "Texture";
  const char* TypeName() const override { return kTypeName; }

  Texture();
  ~Texture() override;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Replaces the image; `rgba` must hold width x height x 4 bytes (false and a warning if not).
  bool SetPixels(int width, int height, std::vector<uint8_t> rgba);
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Bilinear filtering (true) or nearest (false); repeat wrapping (true) or clamp (false).
  bool filter = true;
  bool repeat = true;

  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }
  // Ids of textures destroyed since the last call (backends free their GPU copies).
  static std::vector<uint64_t> TakeDestroyedIds();

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t id_;
  uint64_t version_ = 1;
};

using TexturePtr = std::shared_ptr<Texture>;

// Loads a PNG/JPEG/TGA file; null (and a warning naming the file and reason) on failure.
TexturePtr LoadTexture(const std::filesystem::path& file);

// Writes top-down RGBA8 rows as a PNG; false (and an error) on failure.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgbaTopDown);

// Reads a PNG into top-down RGBA8 rows; false (and a warning) on failure. For tests and tools.
bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<uint8_t>& rgbaTopDown);

}  // namespace engine
