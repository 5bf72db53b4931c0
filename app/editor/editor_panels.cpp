// The editor's panels: the toolbar, the level root, the object tree, the palette, the inspector,
// the status line and the play-test bar.
#include "app/editor/field_inspector.h"
#include "app/editor/imgui_layer.h"
#include "app/editor/level_editor.h"
#include "engine/core/scene_object.h"
#include "engine/data/json_io.h"
#include "engine/platform/input.h"
#include "engine/render/render_system.h"
#include "src/game/color_styles.h"
#include "src/game/level.h"
#include "src/objects/custom_behaviour.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <fmt/format.h>

#include <set>

namespace trickshot::editor {

using engine::Vec3;

namespace {

constexpr float kToolbarHeight = 66;
// The side panels end this far above the bottom edge. DrawStatus can grow taller than this when
// there are problems, and then covers their lower ends.
constexpr float kStatusHeight = 58;
// The draw methods place each panel from the display size on every frame, so the user can't move
// or resize one and ImGui stores no layout for it.
constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

// Joins the names along a path with slashes, leaving out the level root, whose path has one index.
// For {0, 2, 1} it gives the name of {0, 2}, a slash and the name of {0, 2, 1}. For the root
// itself the loop doesn't run, and its own name is returned instead.
std::string PathLabel(const LevelDocument& d, const ObjectPath& p) {
  std::string label;
  for (size_t n = 2; n <= p.size(); ++n) {
    const std::string name = d.NameOf(ObjectPath(p.begin(), p.begin() + std::ptrdiff_t(n)));
    label += (label.empty() ? "" : "/") + name;
  }
  return label.empty() ? d.NameOf(p) : label;
}

}  // namespace

// Reads the position and size of ImGui's current window, so it has to be called between that
// window's Begin and End. EditModeReport hands the rectangles on to scripts under these names.
void LevelEditor::RememberPanel(const std::string& name) {
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  panelRects_.push_back({name, pos.x, pos.y, size.x, size.y});
}

// The list of rectangles is emptied first and filled again by the methods below, so it describes
// this frame only. A Solver entry is there just while an answer is on show.
void LevelEditor::DrawPanels() {
  panelRects_.clear();
  DrawToolbar();
  DrawLevelPanel();
  DrawHierarchy();
  DrawPalette();
  DrawInspector();
  DrawStatus();
}

void LevelEditor::DrawToolbar() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(panelLeft, 0));
  // Fills the gap between the side panels but keeps at least 200: with 300 on either side, a
  // display 1280 wide gives 680, and one 700 wide gives 200 instead of 100.
  ImGui::SetNextWindowSize(ImVec2(std::max(200.0f, display.x - panelLeft - panelRight), kToolbarHeight));
  ImGui::Begin("Tools", nullptr, kPanelFlags | ImGuiWindowFlags_NoTitleBar);
  RememberPanel("Tools");
  auto toolButton = [&](const char* label, EditTool t) {
    // Read once before the button, because a click changes `tool` in between. Testing `tool == t`
    // again for the pop would leave the style stack unbalanced on the frame of the click.
    const bool active = tool == t;
    if (active) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (ImGui::Button(label)) tool = t;
    if (active) ImGui::PopStyleColor();
    ImGui::SameLine();
  };
  toolButton("Move (W)", EditTool::Move);
  toolButton("Turn (E)", EditTool::Rotate);
  toolButton("Scale (R)", EditTool::Scale);
  ImGui::Checkbox("Snap", &snap.on);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(60);
  ImGui::DragFloat("grid", &snap.grid, 0.05f, 0.05f, 5, "%.2f");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(50);
  ImGui::DragFloat("deg", &snap.angle, 1, 1, 90, "%.0f");
  ImGui::SameLine();
  ImGui::Checkbox("Top view", &topView);
  if (!history_.CanUndo()) ImGui::BeginDisabled();
  if (ImGui::Button("Undo")) Undo();
  if (!history_.CanUndo()) ImGui::EndDisabled();
  ImGui::SameLine();
  if (!history_.CanRedo()) ImGui::BeginDisabled();
  if (ImGui::Button("Redo")) Redo();
  if (!history_.CanRedo()) ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button(Dirty() ? "Save*" : "Save")) {
    std::vector<std::string> problems;
    Save(problems);
  }
  ImGui::SameLine();
  if (ImGui::Button("Validate")) {
    // Kept in a member because DrawStatus lists the problems on each later frame, not only on the
    // frame of the click.
    problems_ = Validate();
    SetStatus(problems_.empty() ? "The validator passes the level" : fmt::format("The validator finds {} problem{}", problems_.size(), problems_.size() == 1 ? "" : "s"));
  }
  ImGui::SameLine();
  if (ImGui::Button("Play-test (F5)")) StartPlayTest();
  ImGui::SameLine();
  // Held for the whole button, so BeginDisabled and EndDisabled stay paired even when the click
  // starts a solve and Running() changes in between.
  const bool solving = solver_ && solver_->Running();
  if (solving) ImGui::BeginDisabled();
  if (ImGui::Button(solving ? "Solving..." : "Solve")) StartSolve();
  if (solving) ImGui::EndDisabled();
  ImGui::End();

  // The solver's answer under the toolbar, while there is one.
  if (solver_ && !solver_->Running())
    if (std::optional<SolveResult> r = solver_->Result()) {
      // The result stays available frame after frame, but the status line should announce it once.
      // Without the flag this would overwrite every later status message while the answer is on
      // show.
      if (solvePending_) {
        solvePending_ = false;
        SetStatus(r->fewestShots ? fmt::format("Solved: {} shot{} at the fewest", *r->fewestShots, *r->fewestShots == 1 ? "" : "s")
                                 : "The solver has no answer: " + r->error);
      }
      ImGui::SetNextWindowPos(ImVec2(panelLeft, kToolbarHeight));
      // A height of 0 leaves it to ImGui to fit the window to its lines, as the number of shots
      // varies.
      ImGui::SetNextWindowSize(ImVec2(std::max(200.0f, display.x - panelLeft - panelRight), 0));
      ImGui::Begin("Solver", nullptr, kPanelFlags | ImGuiWindowFlags_AlwaysAutoResize);
      RememberPanel("Solver");
      if (r->fewestShots) {
        ImGui::Text("Fewest shots that win: %d (three stars at %d)", *r->fewestShots, r->threeStars);
        for (size_t i = 0; i < r->shots.size(); ++i) {
          const SolveResult::Shot& s = r->shots[i];
          // The bracketed figure is the width of the winning window: from 12.00 to 13.50 it shows
          // 1.50 degrees. The time limit's text is a temporary string that lives until the call is
          // over, so passing its c_str() here is fine, while keeping that pointer for later would
          // not be.
          ImGui::BulletText("%s at yaw %.2f: wins from %.2f to %.2f (%.2f degrees)%s", s.weapon.c_str(), s.yaw, s.yawFrom,
                            s.yawTo, s.yawTo - s.yawFrom,
                            s.timed ? fmt::format(", within {:.2f} s", s.seconds).c_str() : "");
        }
      } else {
        ImGui::TextWrapped("No answer: %s", r->error.c_str());
        // What the solver said about it, first line.
        const std::string said = r->output.substr(0, r->output.find('\n'));
        // Output without a line break counts as one line: find gives npos and substr then takes
        // the whole text. Empty output draws nothing.
        if (!said.empty()) ImGui::TextDisabled("%s", said.c_str());
      }
      ImGui::End();
    }
}

void LevelEditor::DrawLevelPanel() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  // Takes the upper 42% of the column above the status line, and DrawHierarchy starts at the same
  // fraction. With a display 958 high, 900 are left: 378 for this panel and 522 for the object
  // list. Change both factors together, or the panels overlap or leave a gap.
  ImGui::SetNextWindowSize(ImVec2(panelLeft, (display.y - kStatusHeight) * 0.42f));
  ImGui::Begin("Level", nullptr, kPanelFlags);
  RememberPanel("Level");
  ImGui::PushItemWidth(panelLeft * 0.5f);
  ImGui::TextUnformatted(fmt::format("{}  (funnel {}, level {})", place_.resource, place_.funnel, place_.index).c_str());
  // The counts come from the live preview, not from the document, so the line is left out while
  // there is no preview.
  if (Level* level = scene_.previewLevel())
    ImGui::TextUnformatted(fmt::format("{} shots, three stars at {}", level->totalBulletCount, level->amountOfBullets3Stars).c_str());
  // The theme from the themes there are; the other fields of the root from its component.
  const ObjectPath root = LevelDocument::Root();
  const Json* levelJson = document_.FindComponent(root, "Level");
  // The type is checked before the read because get<std::string>() throws on any other JSON type.
  // A missing component, a missing field and a value that isn't a string all end as an empty name,
  // shown as the choice by level number.
  const std::string theme = levelJson && levelJson->contains("themeName") && (*levelJson)["themeName"].is_string()
                                ? (*levelJson)["themeName"].get<std::string>()
                                : std::string();
  if (ImGui::BeginCombo("theme", theme.empty() ? "(by level number)" : theme.c_str())) {
    // Picking the theme that is already set makes no edit, so it can't leave an empty step behind.
    for (const std::string& name : ColorStyles::GetAllThemeNames())
      if (ImGui::Selectable(name.c_str(), name == theme) && name != theme)
        Edit("Theme " + name, [&](LevelDocument& d) { d.EnsureComponent(root, "Level")["themeName"] = name; });
    ImGui::EndCombo();
  }
  ImGui::Separator();
  InspectComponents(root);
  ImGui::PopItemWidth();
  ImGui::End();
}

void LevelEditor::DrawHierarchy() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float top = (display.y - kStatusHeight) * 0.42f;
  ImGui::SetNextWindowPos(ImVec2(0, top));
  ImGui::SetNextWindowSize(ImVec2(panelLeft, display.y - kStatusHeight - top));
  ImGui::Begin("Objects", nullptr, kPanelFlags);
  RememberPanel("Objects");
  // With Ctrl or Shift held, the click is passed to Select as an addition to the selection.
  const bool add = ImGui::GetIO().KeyCtrl || ImGui::GetIO().KeyShift;
  for (const ObjectPath& p : document_.Walk()) {
    // The level root has a path of one index and is left out here, since DrawLevelPanel inspects
    // it.
    if (p.size() < 2) continue;
    const bool selected = std::find(selection_.begin(), selection_.end(), p) != selection_.end();
    std::string kind;
    // A BaseObject that has no objectType in the file is listed as a StaticObject. ShapeTool is
    // looked for only when there is no BaseObject, so an object with both shows its objectType.
    if (const Json* b = document_.FindComponent(p, "BaseObject"))
      kind = b->value("objectType", std::string("StaticObject"));
    else if (document_.FindComponent(p, "ShapeTool"))
      kind = "flat piece";
    // ImGui tells widgets apart by label and ID stack, and objects may share a name. The path,
    // such as 0.3.1, is different for each object.
    ImGui::PushID(fmt::format("{}", fmt::join(p, ".")).c_str());
    const float indent = float(p.size() - 2) * 14;
    // The test for zero matters: Indent(0) doesn't mean no indent to ImGui but its default
    // spacing. Children of the root have two indices and get none; a path of four gets 28.
    if (indent > 0) ImGui::Indent(indent);
    if (ImGui::Selectable(fmt::format("{}  {}", document_.NameOf(p), kind.empty() ? "" : "(" + kind + ")").c_str(), selected))
      Select(p, add);
    if (indent > 0) ImGui::Unindent(indent);
    ImGui::PopID();
  }
  ImGui::End();
}

void LevelEditor::DrawPalette() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x - panelRight, 0));
  // The palette's 36% and the inspector's top edge have to match, as the two share the right-hand
  // column.
  ImGui::SetNextWindowSize(ImVec2(panelRight, (display.y - kStatusHeight) * 0.36f));
  ImGui::Begin("Palette", nullptr, kPanelFlags);
  RememberPanel("Palette");
  ImGui::TextDisabled(placing_ ? "Click the floor to place; Esc cancels" : "Pick a kind and mesh, then click the floor");
  std::string group;
  bool open = false, table = false;
  // Entries of one group must stand next to each other in palette_, because a header is drawn
  // whenever the group changes. A group that came back later would get a second header with the
  // same ID.
  for (const PaletteEntry& e : palette_) {
    if (e.group != group) {
      // The previous group's table has to end before the next header, or the header would land in
      // a table cell.
      if (table) ImGui::EndTable();
      table = false;
      group = e.group;
      open = ImGui::CollapsingHeader(group.c_str(), group == "StaticObject" || group == "Character" ? ImGuiTreeNodeFlags_DefaultOpen : 0);
      // BeginTable may return false, and EndTable may be called only after it returned true.
      // `table` remembers that for the next change of group and for the end of the loop.
      if (open) table = ImGui::BeginTable(group.c_str(), 3);
    }
    // Skips the entries of a folded group as well as those whose table didn't begin.
    if (!table) continue;
    ImGui::TableNextColumn();
    // Compares the group too, so an equal label in another group isn't marked as chosen.
    const bool chosen = placing_ && placing_->group == e.group && placing_->label == e.label;
    ImGui::PushID((e.group + "/" + e.label).c_str());
    if (ImGui::Selectable(e.label.c_str(), chosen)) placing_ = e;
    ImGui::PopID();
  }
  if (table) ImGui::EndTable();
  ImGui::End();
}

void LevelEditor::DrawInspector() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float top = (display.y - kStatusHeight) * 0.36f;
  ImGui::SetNextWindowPos(ImVec2(display.x - panelRight, top));
  ImGui::SetNextWindowSize(ImVec2(panelRight, display.y - kStatusHeight - top));
  ImGui::Begin("Inspector", nullptr, kPanelFlags);
  RememberPanel("Inspector");
  ImGui::PushItemWidth(panelRight * 0.52f);
  if (selection_.empty()) {
    ImGui::TextDisabled("Select an object in the scene or the object list");
  } else if (selection_.size() > 1) {
    ImGui::Text("%zu objects selected", selection_.size());
    if (ImGui::Button("Duplicate")) DuplicateSelection();
    ImGui::SameLine();
    if (ImGui::Button("Delete")) DeleteSelection();
  } else {
    // A copy, not a reference: the duplicate and delete buttons below can change selection_ while
    // the path is still needed.
    const ObjectPath path = selection_[0];
    ImGui::TextUnformatted(PathLabel(document_, path).c_str());
    std::string name = document_.NameOf(path);
    // The rename comes with Enter, not with each key, so typing a name is a single edit. An empty
    // or unchanged name is ignored.
    if (ImGui::InputText("name", &name, ImGuiInputTextFlags_EnterReturnsTrue) && !name.empty() && name != document_.NameOf(path))
      Edit("Rename " + document_.NameOf(path), [&](LevelDocument& d) { (*d.Find(path))["name"] = name; });
    Vec3 position = document_.LocalPosition(path);
    if (ImGui::DragFloat3("position", &position.x, 0.05f, 0, 0, "%.2f")) {
      // The widget edits absolute numbers but MoveBy takes a difference: dragging x from 1.00 to
      // 1.05 moves the object by (0.05, 0, 0).
      const Vec3 delta = position - document_.LocalPosition(path);
      Edit("Move " + document_.NameOf(path), [&](LevelDocument& d) { d.MoveBy(path, delta); }, "inspector-position");
    }
    // Ends the undo step when the drag is let go. The key `inspector-position` doesn't name the
    // object, so without this a later drag, even of another object, could merge into the same
    // step.
    if (ImGui::IsItemDeactivatedAfterEdit()) history_.Seal();
    const Vec3 euler = engine::math::EulerAngles(document_.LocalRotation(path));
    ImGui::Text("rotation %.1f, %.1f, %.1f", euler.x, euler.y, euler.z);
    ImGui::SameLine();
    if (ImGui::SmallButton("-15")) RotateSelection(-snap.angle);
    ImGui::SameLine();
    if (ImGui::SmallButton("+15")) RotateSelection(snap.angle);
    Vec3 scale = document_.LocalScale(path);
    // The limits given to DragFloat3 hold for dragging, but a typed number can go past them. The
    // glm::max lifts each axis to at least 0.01, so typing 0 doesn't flatten the object.
    if (ImGui::DragFloat3("scale", &scale.x, 0.01f, 0.01f, 100, "%.2f"))
      Edit("Scale " + document_.NameOf(path), [&](LevelDocument& d) { d.SetLocalScale(path, glm::max(scale, Vec3(0.01f))); },
           "inspector-scale");
    if (ImGui::IsItemDeactivatedAfterEdit()) history_.Seal();
    if (ImGui::Button("Duplicate (Ctrl+D)")) DuplicateSelection();
    ImGui::SameLine();
    if (ImGui::Button("Delete (Del)")) DeleteSelection();
    ImGui::Separator();
    // A click on Delete above can have emptied the selection, and then `path` no longer names an
    // object to inspect.
    if (!selection_.empty()) InspectComponents(path);
  }
  ImGui::PopItemWidth();
  ImGui::End();
}

// Lists an object's components as pairs of type and number, finds each one's counterpart in the
// template, and lets the component's own Reflect draw its fields. A change goes through
// EditComponent. DrawLevelPanel uses this for the root and DrawInspector for a single selected
// object.
void LevelEditor::InspectComponents(const ObjectPath& path) {
  // The components in the file, then the kind's behaviour when the file leaves it to its defaults.
  std::vector<std::pair<std::string, size_t>> shown;
  // Numbers components of equal type in the document's order: the first gets 0, the second 1. The
  // pair is what FindComponent and TemplateComponent look up.
  std::map<std::string, size_t> counts;
  for (const std::string& type : document_.ComponentTypes(path)) shown.emplace_back(type, counts[type]++);
  // Behaviours that only the live preview has are appended. The test on `counts` keeps out types
  // the file already lists and, as the count goes up here too, a second one of the same type.
  if (engine::SceneObject* preview = scene_.PreviewObject(path))
    for (const auto& c : preview->components())
      if (!c->IsDestroyed() && dynamic_cast<CustomBehaviour*>(c.get()) && !counts.count(c->TypeName()))
        shown.emplace_back(c->TypeName(), counts[c->TypeName()]++);

  // References name objects of the file by id; targets get an id when they are picked.
  auto labelOf = [this](engine::Object* o) -> std::string {
    // PathOf climbs to the nearest parent that is in the file, so an object made below a prop is
    // labelled with that prop's path.
    if (auto* so = dynamic_cast<engine::SceneObject*>(o))
      if (auto p = scene_.PathOf(so)) return PathLabel(document_, *p);
    if (auto* c = dynamic_cast<engine::Component*>(o))
      if (auto p = scene_.PathOf(&c->sceneObject())) return fmt::format("{} ({})", PathLabel(document_, *p), c->TypeName());
    return "(outside the level)";
  };
  auto candidates = [this, labelOf](const std::function<bool(engine::Object*)>& accepts) {
    std::vector<FieldInspector::Candidate> out;
    for (const ObjectPath& p : document_.Walk()) {
      // Offers objects of the template, not of the preview. One object can give several entries,
      // itself and each live component that `accepts` lets through. The pointers go stale when the
      // scene is rebuilt, so the list shouldn't be kept.
      engine::SceneObject* so = scene_.TemplateObject(p);
      if (!so) continue;
      if (accepts(so)) out.push_back({labelOf(so), so});
      for (const auto& c : so->components())
        if (!c->IsDestroyed() && accepts(c.get())) out.push_back({labelOf(c.get()), c.get()});
    }
    return out;
  };
  for (const auto& [type, nth] : shown) {
    // This can add a component: a behaviour that only the preview has is created on the template
    // with its defaults, so there is something to reflect. The document isn't changed by that,
    // which is why `inFile` is asked of the document.
    if (!scene_.TemplateComponent(path, type, nth)) continue;
    // The number keeps two components of the same type from sharing widget IDs.
    ImGui::PushID(fmt::format("{}#{}", type, nth).c_str());
    const bool inFile = document_.FindComponent(path, type, nth) != nullptr;
    if (ImGui::CollapsingHeader(inFile ? type.c_str() : (type + " (defaults)").c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      // The last argument holds path, type and number, such as `fields 0.3 Level#0`, so it differs
      // from one component to the next.
      EditComponent(path, type, nth, [&](engine::Component& c) {
        FieldInspector inspector(candidates, labelOf);
        c.Reflect(inspector);
        return inspector.changed();
      }, fmt::format("fields {} {}#{}", fmt::join(path, "."), type, nth));
      if (ImGui::IsItemDeactivatedAfterEdit()) history_.Seal();
    }
    ImGui::PopID();
  }
}

void LevelEditor::DrawStatus() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Each problem adds 18: three make the panel 112 high. It is capped at 30% of the display, so on
  // one 1000 high, twenty problems would need 418 and get 300.
  const float height = problems_.empty() ? kStatusHeight : std::min(display.y * 0.3f, kStatusHeight + 18.0f * float(problems_.size()));
  ImGui::SetNextWindowPos(ImVec2(0, display.y - height));
  ImGui::SetNextWindowSize(ImVec2(display.x, height));
  ImGui::Begin("Status", nullptr, kPanelFlags | ImGuiWindowFlags_NoTitleBar);
  RememberPanel("Status");
  // Drawn unformatted, since the status can hold text from elsewhere, such as the solver's error,
  // and a percent sign in it must not be read as a format.
  ImGui::TextUnformatted(status_.c_str());
  ImGui::SameLine(std::max(ImGui::GetCursorPosX() + 20, display.x - 700));
  // Where the pointer is on the floor, for placing by numbers.
  if (const std::optional<Vec3> floor = ImGui::GetIO().WantCaptureMouse ? std::nullopt : FloorPoint(engine::Input::mousePosition(), 0))
    ImGui::TextDisabled("floor %.2f, %.2f |", floor->x, floor->z);
  else
    ImGui::TextDisabled("               |");
  ImGui::SameLine();
  ImGui::TextDisabled("%s | undo: %s | redo: %s", Dirty() ? "edited" : "saved",
                      history_.CanUndo() ? history_.UndoLabel().c_str() : "-", history_.CanRedo() ? history_.RedoLabel().c_str() : "-");
  // Counts the issues gathered by the last Rebuild of the scene, which are separate from the
  // validator's problems below.
  if (!scene_.report().issues().empty())
    ImGui::TextColored(ImVec4(1, 0.7f, 0.3f, 1), "The file has %zu data problem%s (see the log)", scene_.report().issues().size(),
                       scene_.report().issues().size() == 1 ? "" : "s");
  for (const std::string& p : problems_) ImGui::TextColored(ImVec4(1, 0.45f, 0.4f, 1), "%s", p.c_str());
  ImGui::End();
}

// The pivot (0, 1) makes the given position the window's bottom left corner, so the bar grows
// upwards as it fits its content.
void LevelEditor::DrawPlayTestBar() {
  // Bottom left, clear of the game's own buttons at the top.
  ImGui::SetNextWindowPos(ImVec2(8, ImGui::GetIO().DisplaySize.y - 8), 0, ImVec2(0, 1));
  ImGui::SetNextWindowBgAlpha(0.75f);
  ImGui::Begin("Play-test", nullptr, kPanelFlags | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize);
  // Leaves this bar as the only rectangle in the report; otherwise the editor panels' last ones
  // would still be listed.
  panelRects_.clear();
  RememberPanel("Play-test");
  ImGui::TextUnformatted(fmt::format("Play-test of {}", place_.resource).c_str());
  if (ImGui::Button("Back to the editor (F5)")) StopPlayTest();
  ImGui::End();
}

}  // namespace trickshot::editor
