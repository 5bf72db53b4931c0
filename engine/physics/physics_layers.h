// Named layers and the layer collision matrix: 32 layers by index, each with an optional name,
// and a symmetric table saying which layer pairs touch. Every pair collides by default.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

class LayerTable {
 public:
  LayerTable();

  // The name of a layer ("" when unnamed or out of range).
  const std::string& Name(int layer) const;
  // Names a layer; false (and a warning) for an index outside 0..31.
  bool SetName(int layer, std::string name);
  // The index of the named layer, or -1.
  int IndexOf(std::string_view name) const;
  // A mask with the bit of every named layer in `names`; unknown names are warned about and skipped.
  uint32_t MaskOf(std::initializer_list<std::string_view> names) const;

  // Whether colliders on layers a and b touch (false for out-of-range indices).
  bool Collides(int a, int b) const;
  // Sets both (a, b) and (b, a); false (and a warning) for out-of-range indices.
  bool SetCollides(int a, int b, bool collides);
  // The layers that layer `layer` touches, one bit per layer.
  uint32_t CollisionMask(int layer) const;

 private:
  std::array<std::string, kLayerCount> names_;
  std::array<uint32_t, kLayerCount> masks_;
};

}  // namespace engine
