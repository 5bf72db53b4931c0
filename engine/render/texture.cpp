/*
 * Moves RGBA images between files and memory and gives the renderer identity and change tracking
 * for them. LoadTexture runs ReadPng for top-down rows, FlipRows to put the bottom row first, then
 * SetPixels to store them. Each texture draws an id from an atomic counter. Its destructor queues
 * that id under a mutex, and TakeDestroyedIds empties the queue, so textures may die on another
 * thread than the one collecting ids.
 */
#include "engine/render/texture.h"

#include "engine/core/log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <atomic>
#include <cstring>
#include <mutex>

namespace engine {

namespace {
// Counting starts at 1, so a texture does not get id 0.
std::atomic<uint64_t> gNextTextureId{1};
std::mutex gDestroyedMutex;
// Ids of destroyed objects, for the backend to free. Never destroyed itself: assets held by
// statics are released at exit, after this file's statics would be gone.
std::vector<uint64_t>& DestroyedIds() {
  static auto* ids = new std::vector<uint64_t>;
  return *ids;
}
}  // namespace

Texture::Texture() : id_(gNextTextureId++) {}

Texture::~Texture() {
  std::lock_guard lock(gDestroyedMutex);
  DestroyedIds().push_back(id_);
}

std::vector<uint64_t> Texture::TakeDestroyedIds() {
  std::lock_guard lock(gDestroyedMutex);
  std::vector<uint64_t> out;
  // The swap empties the shared list under the lock, so each id is handed out once.
  out.swap(DestroyedIds());
  return out;
}

bool Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  // Widening to size_t first keeps the product from overflowing int. A 2x2 image needs 16 bytes.
  // Nothing has changed yet, so a refused call keeps the old image and version.
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
    Log::Warning("Texture '{}': {} bytes do not make a {}x{} RGBA image; pixels not set", path(), rgba.size(), width,
                 height);
    return false;
  }
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
  return true;
}

namespace {
void FlipRows(std::vector<uint8_t>& px, int width, int height) {
  const size_t row = size_t(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Stops at the middle: height 5 swaps rows 0 and 4, then 1 and 3, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = px.data() + y * row;
    uint8_t* b = px.data() + (height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}
}  // namespace

TexturePtr LoadTexture(const std::filesystem::path& file) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadPng(file, w, h, px)) return nullptr;
  FlipRows(px, w, h);
  auto tex = std::make_shared<Texture>();
  tex->SetPath(file.string());
  tex->SetPixels(w, h, std::move(px));
  return tex;
}

bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<uint8_t>& rgbaTopDown) {
  int channels = 0;
  // The final 4 makes stb expand the data to RGBA; `channels` receives the file's own count, which
  // is not used.
  stbi_uc* data = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
  if (!data) {
    Log::Warning("Image '{}' could not be read: {}", file.string(), stbi_failure_reason());
    return false;
  }
  rgbaTopDown.assign(data, data + size_t(width) * size_t(height) * 4);
  stbi_image_free(data);
  return true;
}

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgbaTopDown) {
  if (width <= 0 || height <= 0 || rgbaTopDown.size() != size_t(width) * size_t(height) * 4) {
    Log::Error("PNG '{}': {} bytes do not make a {}x{} RGBA image", file.string(), rgbaTopDown.size(), width, height);
    return false;
  }
  if (!stbi_write_png(file.string().c_str(), width, height, 4, rgbaTopDown.data(), width * 4)) {
    Log::Error("PNG '{}' could not be written", file.string());
    return false;
  }
  return true;
}

}  // namespace engine
