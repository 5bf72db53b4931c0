// FieldTape: the reflected field values of one object, recorded in visiting order and played back
// into another object of the same type. Template copies use it to copy components directly in
// memory (no JSON text), remapping references on the way.
#pragma once

#include "engine/core/reflect.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class FieldTape {
 public:
  // Records every field `reflect` visits (reading, not changing them).
  void Record(const std::function<void(FieldVisitor&)>& reflect);
  template <class T> void RecordFrom(T& source) {
    Record([&](FieldVisitor& v) { source.Reflect(v); });
  }
  // Writes the recorded values through `reflect`, passing each reference through `remap`
  // (identity when unset). False, with an error logged, when the fields visited do not match.
  bool Play(const std::function<void(FieldVisitor&)>& reflect, const std::function<Object*(Object*)>& remap = {}) const;
  template <class T> bool PlayInto(T& target, const std::function<Object*(Object*)>& remap = {}) const {
    return Play([&](FieldVisitor& v) { target.Reflect(v); }, remap);
  }
  void Clear() { values_.clear(); }
  size_t size() const { return values_.size(); }

  struct EnumValue { int value; };
  struct Reference { Object* target; };
  struct ListSize { size_t size; };
  struct RecordMark {};
  using Value = std::variant<bool, int, float, double, std::string, Vec2, Vec3, Vec4, Quat, Color, EnumValue,
                             Reference, std::shared_ptr<Asset>, ListSize, RecordMark>;

 private:
  friend class TapeRecorder;
  friend class TapePlayer;
  std::vector<Value> values_;
};

}  // namespace engine
