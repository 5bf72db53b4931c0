// FieldInspector: draws the reflected fields of a component or record (its Reflect visitor, so a
// field added to a component appears here by itself) as ImGui widgets and writes what the user
// changes back into the fields. Numbers, text, vectors, colours, enumerations by name, records as
// tree nodes, lists with add and remove-last buttons, rotations as Euler angles, references as a
// choice among the objects a caller offers; asset paths are shown, not edited.
#pragma once

#include "engine/core/reflect.h"

#include <functional>
#include <string>
#include <vector>

namespace trickshot::editor {

class FieldInspector final : public engine::FieldVisitor {
 public:
  struct Candidate {
    std::string label;
    engine::Object* object = nullptr;
  };
  // The objects a reference may point to (those `accepts` takes), with labels.
  using Candidates = std::function<std::vector<Candidate>(const std::function<bool(engine::Object*)>& accepts)>;
  // The label shown for a referenced object.
  using LabelOf = std::function<std::string(engine::Object*)>;

  FieldInspector(Candidates candidates, LabelOf labelOf)
      : candidates_(std::move(candidates)), labelOf_(std::move(labelOf)) {}

  // True once any widget changed a value during this visit.
  bool changed() const { return changed_; }

  bool IsLoading() const override { return true; }
  void Visit(std::string_view name, bool& value) override;
  void Visit(std::string_view name, int& value) override;
  void Visit(std::string_view name, float& value) override;
  void Visit(std::string_view name, double& value) override;
  void Visit(std::string_view name, std::string& value) override;
  void Visit(std::string_view name, engine::Vec2& value) override;
  void Visit(std::string_view name, engine::Vec3& value) override;
  void Visit(std::string_view name, engine::Vec4& value) override;
  void Visit(std::string_view name, engine::Quat& value) override;
  void Visit(std::string_view name, engine::Color& value) override;
  void VisitEnum(std::string_view name, int& value, std::span<const std::string_view> names) override;
  void VisitReference(std::string_view name, engine::Object*& target,
                      const std::function<bool(engine::Object*)>& accepts) override;
  void VisitAsset(std::string_view name, std::shared_ptr<engine::Asset>& asset, const engine::AssetType& type) override;
  bool BeginRecord(std::string_view name) override;
  void EndRecord() override;
  bool BeginList(std::string_view name, size_t& size) override;
  void BeginElement(size_t index) override;
  void EndElement() override;
  void EndList() override;

 private:
  // The label of the next widget: the field's name, or the element's index inside a list.
  std::string Label(std::string_view name) const;
  void Mark(bool edited) { changed_ = changed_ || edited; }

  Candidates candidates_;
  LabelOf labelOf_;
  bool changed_ = false;
  std::vector<size_t> elementIndex_;  // per open list, the element being drawn
};

}  // namespace trickshot::editor
