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

#include "engine/core/log.h"

namespace engine {

// The layer half of a physics facade (Physics, Physics2D): the names and the collision matrix of
// its running system's world. The 3D and 2D worlds keep tables of their own. `Facade` gives
// `System()` (null when no system runs) and `kName`.
template <class Facade>
class LayerFacade {
 public:
  static std::string LayerToName(int layer) {
    auto* s = Facade::System();
    return s ? s->world().layers().Name(layer) : std::string();
  }
  // -1 when unknown.
  static int NameToLayer(std::string_view name) {
    auto* s = Facade::System();
    return s ? s->world().layers().IndexOf(name) : -1;
  }
  static void SetLayerName(int layer, std::string name) {
    if (auto* s = Required("SetLayerName")) s->world().layers().SetName(layer, std::move(name));
  }
  static bool GetIgnoreLayerCollision(int a, int b) {
    auto* s = Facade::System();
    return s ? !s->world().layers().Collides(a, b) : false;
  }
  static void IgnoreLayerCollision(int a, int b, bool ignore = true) {
    auto* s = Required("IgnoreLayerCollision");
    if (s && s->world().layers().SetCollides(a, b, !ignore)) s->world().ApplyLayerMatrix();
  }

 protected:
  // The running system, or null with a warning naming the call.
  static auto* Required(const char* what) {
    auto* s = Facade::System();
    if (!s) Log::Warning("{}::{}: no physics system is running", Facade::kName, what);
    return s;
  }
};

}  // namespace engine
