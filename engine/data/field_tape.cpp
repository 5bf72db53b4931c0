/*
 * Copies the reflected fields of one object into another by way of a flat list of values, with no
 * text in between. Record runs a Reflect with a visitor that appends one value for each field,
 * record start and list start. Play runs a second Reflect with a visitor that takes the values
 * back in the same order. Names are not stored, so the two runs must visit the same kinds of field
 * in the same order; the first difference stops the playback.
 */
#include "engine/data/field_tape.h"

#include "engine/core/log.h"

namespace engine {

// Elements and the ends of records and lists leave nothing on the tape: a list of two ints becomes
// ListSize{2}, int, int.
class TapeRecorder final : public FieldVisitor {
 public:
  explicit TapeRecorder(std::vector<FieldTape::Value>& out) : out_(out) {}
  bool IsLoading() const override { return false; }
  void Visit(std::string_view, bool& v) override { out_.emplace_back(v); }
  void Visit(std::string_view, int& v) override { out_.emplace_back(v); }
  void Visit(std::string_view, float& v) override { out_.emplace_back(v); }
  void Visit(std::string_view, double& v) override { out_.emplace_back(v); }
  void Visit(std::string_view, std::string& v) override { out_.emplace_back(v); }
  void Visit(std::string_view, Vec2& v) override { out_.emplace_back(v); }
  void Visit(std::string_view, Vec3& v) override { out_.emplace_back(v); }
  void Visit(std::string_view, Vec4& v) override { out_.emplace_back(v); }
  void Visit(std::string_view, Quat& v) override { out_.emplace_back(v); }
  void Visit(std::string_view, Color& v) override { out_.emplace_back(v); }
  // Wrapped in its own type, so an enumeration played into a plain int field counts as a mismatch.
  void VisitEnum(std::string_view, int& v, std::span<const std::string_view>) override {
    out_.emplace_back(FieldTape::EnumValue{v});
  }
  // Stores the pointer as it is; remapping belongs to playback, which leaves the tape unchanged.
  void VisitReference(std::string_view, Object*& target, const std::function<bool(Object*)>&) override {
    out_.emplace_back(FieldTape::Reference{target});
  }
  void VisitAsset(std::string_view, std::shared_ptr<Asset>& asset, const AssetType&) override { out_.emplace_back(asset); }
  bool BeginRecord(std::string_view) override {
    out_.emplace_back(FieldTape::RecordMark{});
    return true;
  }
  void EndRecord() override {}
  bool BeginList(std::string_view, size_t& size) override {
    out_.emplace_back(FieldTape::ListSize{size});
    return true;
  }
  void BeginElement(size_t) override {}
  void EndElement() override {}
  void EndList() override {}

 private:
  std::vector<FieldTape::Value>& out_;
};

// Keeps references to the tape and to the remap function, so both must outlive the player.
class TapePlayer final : public FieldVisitor {
 public:
  TapePlayer(const std::vector<FieldTape::Value>& in, const std::function<Object*(Object*)>& remap)
      : in_(in), remap_(remap) {}
  bool failed() const { return failed_; }
  bool finished() const { return next_ == in_.size(); }

  bool IsLoading() const override { return true; }
  void Visit(std::string_view n, bool& v) override { Take(n, v); }
  void Visit(std::string_view n, int& v) override { Take(n, v); }
  void Visit(std::string_view n, float& v) override { Take(n, v); }
  void Visit(std::string_view n, double& v) override { Take(n, v); }
  void Visit(std::string_view n, std::string& v) override { Take(n, v); }
  void Visit(std::string_view n, Vec2& v) override { Take(n, v); }
  void Visit(std::string_view n, Vec3& v) override { Take(n, v); }
  void Visit(std::string_view n, Vec4& v) override { Take(n, v); }
  void Visit(std::string_view n, Quat& v) override { Take(n, v); }
  void Visit(std::string_view n, Color& v) override { Take(n, v); }
  void VisitEnum(std::string_view n, int& v, std::span<const std::string_view>) override {
    if (auto* e = Next<FieldTape::EnumValue>(n)) v = e->value;
  }
  void VisitReference(std::string_view n, Object*& target, const std::function<bool(Object*)>& accepts) override {
    if (auto* r = Next<FieldTape::Reference>(n)) {
      // If the field does not accept the remapped object, it gets the recorded target instead.
      Object* mapped = remap_ ? remap_(r->target) : r->target;
      target = accepts(mapped) ? mapped : r->target;
    }
  }
  void VisitAsset(std::string_view n, std::shared_ptr<Asset>& asset, const AssetType&) override {
    if (auto* a = Next<std::shared_ptr<Asset>>(n)) asset = *a;
  }
  // The mark carries no data; it only proves that both sides enter a record at the same point.
  bool BeginRecord(std::string_view n) override { return Next<FieldTape::RecordMark>(n) != nullptr; }
  void EndRecord() override {}
  bool BeginList(std::string_view n, size_t& size) override {
    auto* s = Next<FieldTape::ListSize>(n);
    if (!s) return false;
    // Gives the caller the recorded length in place of the target's own.
    size = s->size;
    return true;
  }
  void BeginElement(size_t) override {}
  void EndElement() override {}
  void EndList() override {}

 private:
  // The cursor moves only when the next value has type T. With a tape of int, float and a target
  // visiting int, string, the second call fails and logs "value 1 of 2". After that each call
  // returns null at once, so one mismatch logs one error and later fields stay untouched.
  template <class T> const T* Next(std::string_view name) {
    if (failed_) return nullptr;
    if (next_ < in_.size())
      if (const T* v = std::get_if<T>(&in_[next_])) {
        ++next_;
        return v;
      }
    failed_ = true;
    Log::Error("Field copy out of step at \"{}\" (value {} of {}): a Reflect visits different fields on two objects",
               name, next_, in_.size());
    return nullptr;
  }
  template <class T> void Take(std::string_view name, T& out) {
    if (const T* v = Next<T>(name)) out = *v;
  }

  const std::vector<FieldTape::Value>& in_;
  const std::function<Object*(Object*)>& remap_;
  size_t next_ = 0;
  bool failed_ = false;
};

// Clears first, so one tape can serve many objects in turn.
void FieldTape::Record(const std::function<void(FieldVisitor&)>& reflect) {
  values_.clear();
  TapeRecorder recorder(values_);
  reflect(recorder);
}

bool FieldTape::Play(const std::function<void(FieldVisitor&)>& reflect, const std::function<Object*(Object*)>& remap) const {
  TapePlayer player(values_, remap);
  reflect(player);
  // Catches a target that visits fewer fields: five values recorded and three taken match so far,
  // yet the copy is incomplete. Values already written stay in the target in either kind of
  // failure.
  if (!player.failed() && !player.finished()) {
    Log::Error("Field copy out of step: {} recorded values left over", values_.size());
    return false;
  }
  return !player.failed();
}

}  // namespace engine
