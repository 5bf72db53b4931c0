/*
 * Turns each visited field into an ImGui widget that edits the value in place, and passes to Mark
 * whether it changed. Records and lists become tree nodes: their Begin calls push ImGui ids, and
 * the End calls pop them, so they must pair up and nest properly. elementIndex_ holds the current
 * index of each open list, innermost last, and Label uses it to name elements that have no name of
 * their own.
 */
#include "app/editor/field_inspector.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <fmt/format.h>

namespace trickshot::editor {

// A nameless field inside a list shows its index, such as [2], and outside a list the word value.
// ImGui also derives the widget's id from this text.
std::string FieldInspector::Label(std::string_view name) const {
  if (!name.empty()) return std::string(name);
  return elementIndex_.empty() ? std::string("value") : fmt::format("[{}]", elementIndex_.back());
}

void FieldInspector::Visit(std::string_view name, bool& value) { Mark(ImGui::Checkbox(Label(name).c_str(), &value)); }

void FieldInspector::Visit(std::string_view name, int& value) {
  // The speed of 0.1 means about ten pixels of dragging for each whole step.
  Mark(ImGui::DragInt(Label(name).c_str(), &value, 0.1f));
}

void FieldInspector::Visit(std::string_view name, float& value) {
  // Equal limits of 0 and 0 tell ImGui not to clamp the value.
  Mark(ImGui::DragFloat(Label(name).c_str(), &value, 0.01f, 0, 0, "%.3f"));
}

void FieldInspector::Visit(std::string_view name, double& value) {
  Mark(ImGui::DragScalar(Label(name).c_str(), ImGuiDataType_Double, &value, 0.01f, nullptr, nullptr, "%.4f"));
}

void FieldInspector::Visit(std::string_view name, std::string& value) {
  // Committed when the field is left or Enter pressed, so one edit is one undo step.
  std::string edited = value;
  // ImGui keeps the text being typed while the field is active, so starting from a fresh copy each
  // frame loses nothing.
  if (ImGui::InputText(Label(name).c_str(), &edited, ImGuiInputTextFlags_EnterReturnsTrue) ||
      (ImGui::IsItemDeactivatedAfterEdit() && edited != value)) {
    // Compared before the assignment below, so pressing Enter on unchanged text is not marked as
    // an edit.
    Mark(edited != value);
    value = edited;
  }
}

void FieldInspector::Visit(std::string_view name, engine::Vec2& value) {
  // ImGui writes through a pointer to the first member, which needs the components to lie next to
  // each other as floats; the Vec3, Vec4 and Color versions rely on the same.
  Mark(ImGui::DragFloat2(Label(name).c_str(), &value.x, 0.01f, 0, 0, "%.3f"));
}

void FieldInspector::Visit(std::string_view name, engine::Vec3& value) {
  Mark(ImGui::DragFloat3(Label(name).c_str(), &value.x, 0.01f, 0, 0, "%.3f"));
}

void FieldInspector::Visit(std::string_view name, engine::Vec4& value) {
  Mark(ImGui::DragFloat4(Label(name).c_str(), &value.x, 0.01f, 0, 0, "%.3f"));
}

void FieldInspector::Visit(std::string_view name, engine::Quat& value) {
  // The angles are worked out anew each frame and written back only after a change, so merely
  // showing a rotation never alters it by rounding.
  engine::Vec3 euler = engine::math::EulerAngles(value);
  if (ImGui::DragFloat3(Label(name).c_str(), &euler.x, 0.5f, 0, 0, "%.1f")) {
    value = engine::math::Euler(euler);
    Mark(true);
  }
}

void FieldInspector::Visit(std::string_view name, engine::Color& value) {
  Mark(ImGui::ColorEdit4(Label(name).c_str(), &value.r, ImGuiColorEditFlags_Float));
}

void FieldInspector::VisitEnum(std::string_view name, int& value, std::span<const std::string_view> names) {
  // A value outside the names is shown as its number and stays as it is until a name is picked.
  const std::string current = value >= 0 && size_t(value) < names.size() ? std::string(names[size_t(value)])
                                                                          : fmt::format("{}", value);
  if (ImGui::BeginCombo(Label(name).c_str(), current.c_str())) {
    for (size_t i = 0; i < names.size(); ++i) {
      const bool selected = int(i) == value;
      if (ImGui::Selectable(std::string(names[i]).c_str(), selected) && !selected) {
        value = int(i);
        Mark(true);
      }
    }
    ImGui::EndCombo();
  }
}

void FieldInspector::VisitReference(std::string_view name, engine::Object*& target,
                                    const std::function<bool(engine::Object*)>& accepts) {
  const std::string current = target ? (labelOf_ ? labelOf_(target) : std::string("(object)")) : std::string("(none)");
  if (ImGui::BeginCombo(Label(name).c_str(), current.c_str())) {
    if (ImGui::Selectable("(none)", target == nullptr) && target) {
      target = nullptr;
      Mark(true);
    }
    // The candidates are gathered only while the list is open.
    if (candidates_)
      for (const Candidate& c : candidates_(accepts)) {
        // Two candidates may have the same label; the object's address keeps their ids apart.
        ImGui::PushID(c.object);
        if (ImGui::Selectable(c.label.c_str(), c.object == target) && c.object != target) {
          target = c.object;
          Mark(true);
        }
        ImGui::PopID();
      }
    ImGui::EndCombo();
  }
}

void FieldInspector::VisitAsset(std::string_view name, std::shared_ptr<engine::Asset>& asset,
                                const engine::AssetType& /*type*/) {
  const std::string path = asset ? asset->path() : std::string("(none)");
  ImGui::LabelText(Label(name).c_str(), "%s", path.empty() ? "(built in)" : path.c_str());
}

bool FieldInspector::BeginRecord(std::string_view name) {
  // A closed node pushes nothing and returns false, so EndRecord may be called only after true.
  const bool open = ImGui::TreeNodeEx(Label(name).c_str(), ImGuiTreeNodeFlags_DefaultOpen);
  if (open) ImGui::PushID(Label(name).c_str());
  return open;
}

void FieldInspector::EndRecord() {
  ImGui::PopID();
  ImGui::TreePop();
}

bool FieldInspector::BeginList(std::string_view name, size_t& size) {
  const std::string label = Label(name);
  // The id is the bare label and the size appears only in the shown text, so the node stays open
  // when the size changes.
  if (!ImGui::TreeNodeEx(label.c_str(), 0, "%s (%zu)", label.c_str(), size)) return false;
  ImGui::PushID(label.c_str());
  // Only the count changes here; adding or dropping the elements themselves is left to the caller.
  if (ImGui::SmallButton("add")) {
    ++size;
    Mark(true);
  }
  ImGui::SameLine();
  if (size > 0 && ImGui::SmallButton("remove last")) {
    --size;
    Mark(true);
  }
  // A placeholder that BeginElement overwrites; nested lists each add their own entry.
  elementIndex_.push_back(0);
  return true;
}

void FieldInspector::BeginElement(size_t index) {
  elementIndex_.back() = index;
  ImGui::PushID(int(index));
}

void FieldInspector::EndElement() { ImGui::PopID(); }

void FieldInspector::EndList() {
  // Undoes BeginList in reverse order, and only after it returned true.
  elementIndex_.pop_back();
  ImGui::PopID();
  ImGui::TreePop();
}

}  // namespace trickshot::editor
