/*
 * Translates between layer names and indices and answers which layers collide. Each layer has a
 * mask whose bit b stands for layer b, and SetCollides writes the masks of both layers in a pair,
 * so a lookup reads just one of them. Indices are checked before they reach an array or a shift.
 */
#include "engine/physics/physics_layers.h"

#include "engine/core/log.h"

namespace engine {

namespace {
bool InRange(int layer) { return layer >= 0 && layer < kLayerCount; }
// Name returns a reference, so the out-of-range answer needs a string that outlives the call.
const std::string kNoName;
}  // namespace

LayerTable::LayerTable() {
  masks_.fill(kAllLayers);
  names_[0] = "Default";
}

const std::string& LayerTable::Name(int layer) const { return InRange(layer) ? names_[layer] : kNoName; }

bool LayerTable::SetName(int layer, std::string name) {
  if (!InRange(layer)) {
    Log::Warning("physics: layer {} is outside 0..31; name '{}' not set", layer, name);
    return false;
  }
  names_[layer] = std::move(name);
  return true;
}

int LayerTable::IndexOf(std::string_view name) const {
  // Unnamed layers hold an empty string, so an empty name would otherwise match the first of them.
  // Names need not be unique; the lowest index wins.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (names_[i] == name) return i;
  return -1;
}

uint32_t LayerTable::MaskOf(std::initializer_list<std::string_view> names) const {
  uint32_t mask = 0;
  for (std::string_view name : names) {
    const int index = IndexOf(name);
    if (index < 0) {
      Log::Warning("physics: no layer named '{}'", name);
      continue;
    }
    mask |= 1u << index;
  }
  return mask;
}

bool LayerTable::Collides(int a, int b) const {
  if (!InRange(a) || !InRange(b)) return false;
  return (masks_[a] >> b) & 1u;
}

bool LayerTable::SetCollides(int a, int b, bool collides) {
  if (!InRange(a) || !InRange(b)) {
    Log::Warning("physics: layer pair ({}, {}) is outside 0..31", a, b);
    return false;
  }
  if (collides) {
    masks_[a] |= 1u << b;
    // For a == b both lines touch the same bit, so a layer can be set against itself.
    masks_[b] |= 1u << a;
  } else {
    masks_[a] &= ~(1u << b);
    masks_[b] &= ~(1u << a);
  }
  return true;
}

uint32_t LayerTable::CollisionMask(int layer) const { return InRange(layer) ? masks_[layer] : 0u; }

}  // namespace engine
