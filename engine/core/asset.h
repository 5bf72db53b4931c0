// Asset: anything loaded from the asset store by resource path (meshes, clips, materials, data
// assets). Assets are shared (std::shared_ptr); scene data refers to them by path.
#pragma once

#include "engine/core/object.h"

#include <memory>
#include <string>

namespace engine {

class FieldVisitor;

class Asset {
 public:
  virtual ~Asset() = default;
  // The resource path it was loaded from ("FBX/Props/Crate", "GameSettings"); empty if made in code.
  const std::string& path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  // The asset's serialised fields (data assets declare theirs; binary assets usually none).
  virtual void Reflect(FieldVisitor&) {}
  virtual const char* TypeName() const = 0;

 private:
  std::string path_;
};

template <class T>
using AssetPtr = std::shared_ptr<T>;

}  // namespace engine
