// The editor's scene view: the camera, the mouse in the scene (picking, the move, turn and scale
// handles, waypoints and mover ends dragged on the floor plane), the keyboard shortcuts, and what
// is drawn over the scene (selection boxes, handles, routes, button wiring, the moves of moving
// props, the object about to be placed).
#include "app/editor/imgui_layer.h"
#include "app/editor/level_editor.h"
#include "engine/core/scene_object.h"
#include "engine/platform/input.h"
#include "engine/render/render_system.h"
#include "src/camera/camera_follow_3d.h"
#include "src/characters/character.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/level.h"
#include "src/objects/button_controller.h"
#include "src/objects/base_object.h"
#include "src/objects/object_movement_controller_3d.h"

#include <imgui.h>

#include <fmt/format.h>

#include <cmath>

namespace trickshot::editor {

using engine::Input;
using engine::Key;
using engine::Vec2;
using engine::Vec3;

namespace {

// UpdateCamera keeps these two strips free of the scene: the toolbar's at the top, the status
// strip's at the bottom.
constexpr float kToolbarHeight = 66;
constexpr float kStatusHeight = 58;
// Serves both as the grab radius in HandleViewport and as the drawn radius of a selected route's
// stops, so the area that reacts is the one that is seen.
constexpr float kHandlePixels = 9;
// The overlay draws the arrows with this length and HandleViewport tests clicks against the same
// length, so both must keep using this constant.
constexpr float kArrowLength = 1.6f;  // world units

ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// Projects p on the segment and clamps to its ends. With a = (0,0), b = (10,0), p = (13,4), t is
// 1.3 and clamps to 1, giving a distance of 5. When a equals b the division is skipped and the
// result is the distance to that point.
float DistanceToSegment(const Vec2& p, const Vec2& a, const Vec2& b) {
  const Vec2 ab = b - a;
  const float len = glm::dot(ab, ab);
  const float t = len > 0 ? std::clamp(glm::dot(p - a, ab) / len, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

}  // namespace

// --- conversions ---

bool LevelEditor::ScreenOf(const Vec3& world, Vec2& screen) const {
  engine::Camera* cam = camera();
  if (!cam) return false;
  const Vec3 s = cam->WorldToScreenPoint(world);
  // A point at or behind the camera would still project to some pixel, so it is refused; `screen`
  // is then left unset and must not be read.
  if (s.z <= 0) return false;
  // The camera counts y up from the bottom and ImGui counts it down from the top, so y is flipped.
  // The result fits draw lists but not FloorPoint or ScreenPointToRay.
  screen = {s.x, ImGui::GetIO().DisplaySize.y - s.y};
  return true;
}

// Meets the pointer's ray with the horizontal plane at `height`. It takes pixels as Input gives
// them, with y upwards. The result is empty without a camera or when the ray misses the plane, so
// callers have to test it.
std::optional<Vec3> LevelEditor::FloorPoint(const Vec2& pointerPixels, float height) const {
  engine::Camera* cam = camera();
  if (!cam) return std::nullopt;
  const engine::Ray ray = cam->ScreenPointToRay(Vec3(pointerPixels, 0));
  float enter = 0;
  if (!engine::Plane::Through({0, 1, 0}, {0, height, 0}).Raycast(ray, enter)) return std::nullopt;
  return ray.GetPoint(enter);
}

// Rounds x and z to the nearest grid line and keeps y: with a grid of 0.5, x = 1.3 is 2.6 cells,
// rounds to 3 and becomes 1.5. A grid of zero or less returns the point unchanged, which also
// avoids dividing by zero.
Vec3 LevelEditor::SnapPoint(const Vec3& p) const {
  if (!snap.on || snap.grid <= 0) return p;
  return {std::round(p.x / snap.grid) * snap.grid, p.y, std::round(p.z / snap.grid) * snap.grid};
}

// With a step of 15, 40 degrees is 2.67 steps, rounds to 3 and becomes 45.
float LevelEditor::SnapAngle(float degrees) const {
  if (!snap.on || snap.angle <= 0) return degrees;
  return std::round(degrees / snap.angle) * snap.angle;
}

std::vector<Vec3> LevelEditor::Waypoints(const ObjectPath& path) const {
  std::vector<Vec3> out;
  // The file's route as it stands (a drag changes it before the level is rebuilt), else the
  // character's own default.
  if (const Json* c = document_.FindComponent(path, "Character"); c && c->contains("waypoints") && (*c)["waypoints"].is_array()) {
    for (const Json& w : (*c)["waypoints"]) {
      // A malformed entry still adds a point, at the origin, so that index i in the result stays
      // entry i in the file; SetWaypoint is later given that index.
      const Json* p = w.is_object() && w.contains("position") ? &w["position"] : nullptr;
      if (p && p->is_array() && p->size() == 3 && (*p)[0].is_number() && (*p)[1].is_number() && (*p)[2].is_number())
        out.emplace_back((*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>());
      else
        out.emplace_back(0);
    }
    // An empty array in the file also ends here and gives an empty route; the template is asked
    // only when the file has no waypoint array.
    return out;
  }
  if (auto* so = scene_.TemplateObject(path))
    if (Character* c = so->GetComponent<Character>())
      for (const Waypoint& w : c->waypoints) out.push_back(w.position);
  return out;
}

// The template decides whether there is a move at all (useMovement), as it also holds the defaults
// the file leaves out. The offset itself comes from the file when it is a valid triple, else from
// the template.
std::optional<Vec3> LevelEditor::MoverOffset(const ObjectPath& path) const {
  if (auto* so = scene_.TemplateObject(path))
    if (auto* mover = so->GetComponent<ObjectMovementController3D>())
      if (mover->useMovement) {
        // The file's offset as it stands (a drag of the arrow's end changes it first).
        const Json* m = document_.FindComponent(path, "ObjectMovementController3D");
        const Json* v = m && m->contains("moveToPosition") ? &(*m)["moveToPosition"] : nullptr;
        if (v && v->is_array() && v->size() == 3 && (*v)[0].is_number() && (*v)[1].is_number() && (*v)[2].is_number())
          return Vec3((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
        return mover->moveToPosition;
      }
  return std::nullopt;
}

// Reads the targets the loader resolved on the template and turns them back into document paths.
// Targets that no longer exist or belong to no mapped object are left out, so the result can be
// shorter than the button's own list.
std::vector<ObjectPath> LevelEditor::ButtonTargets(const ObjectPath& path) const {
  std::vector<ObjectPath> out;
  if (auto* so = scene_.TemplateObject(path))
    if (auto* button = so->GetComponent<ButtonController>())
      for (const auto& target : button->targets)
        if (BaseObject* t = target.get())
          if (auto p = scene_.PathOf(&t->sceneObject())) out.push_back(*p);
  return out;
}

// --- the camera ---

void LevelEditor::UpdateCamera() {
  engine::Camera* cam = camera();
  engine::RenderSystem* render = engine::RenderSystem::For(sceneObject().scene());
  if (!cam || !render) return;
  const Vec2 size = render->targetSize();
  // The scene shows between the panels.
  const float left = std::min(panelLeft, size.x * 0.4f), right = std::min(panelRight, size.x * 0.4f);
  // The rect is in fractions of the target, with y from the bottom, hence the status strip as its
  // start. At 1000 wide with panels of 250 and 300, x is 0.25 and the width 0.45. Each panel
  // counts for at most 40 percent, and the floor of 0.1 keeps the view from vanishing in a very
  // low window.
  cam->rect = {left / size.x, kStatusHeight / size.y, std::max(0.1f, (size.x - left - right) / size.x),
               std::max(0.1f, (size.y - kStatusHeight - kToolbarHeight) / size.y)};
  // The player's view: the play field of view, the settings' angle (or straight down).
  cam->fieldOfView = GameSettings::CameraFocus().fieldOfView;
  const Vec3 euler = topView ? Vec3(90, 0, 0) : GameSettings::CameraFocus().cameraRotation;
  cam->transform().SetEulerAngles(euler);
  // Backs away from focus_ along the view direction, which keeps focus_ in the middle of the view.
  // The rotation has to be set first, because forward() depends on it.
  cam->transform().SetPosition(focus_ - cam->transform().forward() * distance_);
  if (auto* follow = cam->sceneObject().GetComponent<CameraFollow3D>()) follow->UpdateStartPosition();
}

// --- keys ---

void LevelEditor::HandleShortcuts() {
  // While ImGui wants the keyboard, letters and Backspace belong to the text field and must not
  // switch tools or delete objects.
  if (imgui_ && imgui_->WantsKeyboard()) return;
  // A chord pressed and let go within one frame still counts.
  const bool ctrl = Input::GetKey(Key::Ctrl) || Input::GetKeyDown(Key::Ctrl);
  const bool shift = Input::GetKey(Key::Shift) || Input::GetKeyDown(Key::Shift);
  if (Input::GetKeyDown(Key::F5)) {
    StartPlayTest();
    return;
  }
  // The branch returns even when no chord matched, so a letter held with Ctrl never reaches the
  // plain shortcuts below.
  if (ctrl) {
    if (Input::GetKeyDown(Key::Z)) shift ? Redo() : Undo();
    if (Input::GetKeyDown(Key::Y)) Redo();
    if (Input::GetKeyDown(Key::D)) DuplicateSelection();
    if (Input::GetKeyDown(Key::S)) {
      std::vector<std::string> problems;
      Save(problems);
    }
    return;
  }
  if (Input::GetKeyDown(Key::W)) tool = EditTool::Move;
  if (Input::GetKeyDown(Key::E)) tool = EditTool::Rotate;
  if (Input::GetKeyDown(Key::R)) tool = EditTool::Scale;
  if (Input::GetKeyDown(Key::G)) snap.on = !snap.on;
  if (Input::GetKeyDown(Key::T)) topView = !topView;
  if (Input::GetKeyDown(Key::H)) {
    // Back to the game's own focus point; the distance is reset only while a preview level exists
    // to supply it.
    focus_ = GameSettings::CameraFocus().cameraPosition;
    if (Level* level = scene_.previewLevel()) distance_ = level->CameraDistance();
  }
  // Centres on the average position: objects at x = 2 and x = 6 put the focus at x = 4. The check
  // for an empty selection prevents a division by zero.
  if (Input::GetKeyDown(Key::F) && !selection_.empty()) {
    Vec3 centre(0);
    for (const ObjectPath& p : selection_) centre += scene_.WorldPosition(p, document_);
    focus_ = centre / float(selection_.size());
  }
  if (Input::GetKeyDown(Key::Delete) || Input::GetKeyDown(Key::Backspace)) DeleteSelection();
  if (Input::GetKeyDown(Key::Back)) {
    // Cancels one thing at a time: the first press drops the pending placement and keeps the
    // selection, the next one clears the selection.
    if (placing_) placing_.reset();
    else selection_.clear();
  }
  // The nudge uses the grid size even while snapping is off, and 0.5 when there is no grid.
  const float step = snap.grid > 0 ? snap.grid : 0.5f;
  const Vec3 nudge = Input::GetKeyDown(Key::Left)    ? Vec3(-step, 0, 0)
                     : Input::GetKeyDown(Key::Right) ? Vec3(step, 0, 0)
                     : Input::GetKeyDown(Key::Up)    ? Vec3(0, 0, step)
                     : Input::GetKeyDown(Key::Down)  ? Vec3(0, 0, -step)
                                                     : Vec3(0);
  if (nudge != Vec3(0)) {
    // With the turn tool, Right and Up turn by plus one angle step, Left and Down by minus one.
    // The move and scale tools both shift the selection.
    if (tool == EditTool::Rotate) RotateSelection(nudge.x > 0 || nudge.z > 0 ? snap.angle : -snap.angle);
    else MoveSelection(nudge);
  }
}

// --- the mouse in the scene ---

void LevelEditor::HandleViewport() {
  // Works in stages: the view first, then a running drag, then a new press. The drag stage
  // returns, so a frame either continues or ends a drag or may begin one, never both.
  engine::Camera* cam = camera();
  if (!cam) return;
  engine::InputState& in = Input::state();
  const Vec2 pointer = in.pointerPosition();
  const bool overPanels = imgui_ && imgui_->WantsPointer();
  // The same pointer in ImGui's downward y. `screen` is for comparing with ScreenOf results,
  // `pointer` for rays and floor points.
  const Vec2 screen(pointer.x, ImGui::GetIO().DisplaySize.y - pointer.y);

  // The view: the wheel zooms, the right or middle button pans over the floor.
  if (!overPanels && in.wheel().y != 0) distance_ = std::clamp(distance_ * std::pow(0.9f, in.wheel().y), 4.0f, 120.0f);
  Vec2& lastPan = panFrom_;
  const bool panning = in.mouseButtonHeld(engine::MouseButton::Right) || in.mouseButtonHeld(engine::MouseButton::Middle);
  if (panning && !overPanels && (in.mouseButtonDown(engine::MouseButton::Right) || in.mouseButtonDown(engine::MouseButton::Middle)))
    lastPan = pointer;
  if (panning && pointer != lastPan) {
    // Both floor points come from the same camera, and the focus moves by the difference, so the
    // grabbed spot of floor follows the pointer. Dragging from x = 3 to x = 5 moves the focus by
    // -2.
    const auto a = FloorPoint(lastPan, 0), b = FloorPoint(pointer, 0);
    if (a && b) focus_ += *a - *b;
    lastPan = pointer;
  }

  if (drag_.kind != Drag::Kind::None) {
    if (!in.pointerHeld()) {
      // Sealing closes the undo step of this drag. A rebuild put off during the drag runs after
      // drag_ is reset, so it no longer sees a drag in progress.
      history_.Seal();
      drag_ = {};
      if (rebuildAfterDrag_) {
        rebuildAfterDrag_ = false;
        Rebuild();
      }
      return;
    }
    const ObjectPath target = drag_.target;
    switch (drag_.kind) {
      case Drag::Kind::Move:
      case Drag::Kind::MoveAxisX:
      case Drag::Kind::MoveAxisZ: {
        // The plane lies at the height the object had when grabbed. Using the floor for a raised
        // object would make it run ahead of or behind the pointer.
        const auto hit = FloorPoint(pointer, drag_.planeHeight);
        if (!hit) break;
        Vec3 raw = *hit - drag_.startHit;
        raw.y = 0;
        if (drag_.kind == Drag::Kind::MoveAxisX) raw.z = 0;
        if (drag_.kind == Drag::Kind::MoveAxisZ) raw.x = 0;
        // The grabbed object lands on the grid; the others keep their places relative to it.
        const Vec3 start = document_.LocalPosition(target) - drag_.applied;
        // `start` is the position at the grab, since the steps already made are subtracted. With
        // start 1.3, a pull of 0.9 and a grid of 0.5, 2.2 lands on 2.0 and `want` is 0.7; if 0.2
        // was applied before, this frame's step is 0.5.
        const Vec3 landed = SnapPoint(start + raw);
        Vec3 want = landed - start;
        // Snapping rounds both axes and could shift an off-grid object sideways, so the locked
        // axis is cleared a second time.
        if (drag_.kind == Drag::Kind::MoveAxisX) want.z = 0;
        if (drag_.kind == Drag::Kind::MoveAxisZ) want.x = 0;
        const Vec3 step = want - drag_.applied;
        // While the pointer stays within one grid cell nothing changes, and no edit is made.
        if (glm::length(step) > 1e-5f) {
          const std::string label = selection_.size() == 1 ? "Move " + document_.NameOf(target) : "Move selection";
          Edit(label, [&](LevelDocument& d) {
            for (const ObjectPath& p : selection_) d.MoveBy(p, step);
          }, drag_.mergeKey);
          drag_.applied = want;
        }
        break;
      }
      case Drag::Kind::Rotate: {
        // Half a degree per pixel of sideways travel, measured from the press: 100 pixels give 50
        // degrees, or 45 with a snap of 15. Only the part not yet applied is sent to the document.
        const float want = SnapAngle((pointer.x - drag_.startPointer.x) * 0.5f);
        const float step = want - drag_.appliedAngle;
        if (std::abs(step) > 1e-4f) {
          Edit(selection_.size() == 1 ? "Turn " + document_.NameOf(target) : "Turn selection", [&](LevelDocument& d) {
            for (const ObjectPath& p : selection_) d.RotateAboutVertical(p, step);
          }, drag_.mergeKey);
          drag_.appliedAngle = want;
        }
        break;
      }
      case Drag::Kind::Scale: {
        // The exponential keeps the factor above zero and makes travel symmetric: about 69 pixels
        // up doubles the size, the same way down halves it.
        float want = std::exp((pointer.y - drag_.startPointer.y) * 0.01f);
        // A small factor could round to zero, so one snap step is the minimum: with 0.25, a factor
        // of 0.1 becomes 0.25. A zero would flatten the object and break the division below on the
        // next frame.
        if (snap.on && snap.scale > 0) want = std::max(snap.scale, std::round(want / snap.scale) * snap.scale);
        // Scale steps multiply, so the step is a ratio: going from 1.5 to 2 applies 1.333.
        const float step = want / drag_.appliedScale;
        if (std::abs(step - 1) > 1e-4f) {
          Edit(selection_.size() == 1 ? "Scale " + document_.NameOf(target) : "Scale selection", [&](LevelDocument& d) {
            for (const ObjectPath& p : selection_) d.SetLocalScale(p, d.LocalScale(p) * step);
          }, drag_.mergeKey);
          drag_.appliedScale = want;
        }
        break;
      }
      case Drag::Kind::Waypoint: {
        if (const auto hit = FloorPoint(pointer, drag_.planeHeight)) {
          // A stop is set to the snapped floor point itself, with no running total as in a move.
          // The plane has the stop's own height, so its y is kept.
          const Vec3 p = SnapPoint(*hit);
          const std::vector<Vec3> now = Waypoints(target);
          // The route is read afresh each frame and may have become shorter, so the index is
          // checked before use.
          if (drag_.waypoint < now.size() && glm::length(now[drag_.waypoint] - p) > 1e-5f) SetWaypoint(target, drag_.waypoint, p);
        }
        break;
      }
      case Drag::Kind::MoverEnd: {
        if (const auto hit = FloorPoint(pointer, drag_.planeHeight)) {
          // The end point is snapped and not the offset: for a prop at x = 1.3 whose end lands on
          // 3.0, the offset is 1.7.
          const Vec3 offset = SnapPoint(*hit) - scene_.WorldPosition(target, document_);
          const std::optional<Vec3> now = MoverOffset(target);
          // The drag is horizontal, so a rise already in the offset is carried over.
          Vec3 want(offset.x, now ? now->y : 0, offset.z);
          if (!now || glm::length(*now - want) > 1e-5f) SetMoverOffset(target, want);
        }
        break;
      }
      default: break;
    }
    return;
  }

  if (overPanels || !in.pointerDown()) return;
  const bool add = Input::GetKey(Key::Ctrl) || Input::GetKey(Key::Shift);
  if (placing_) {
    if (const auto hit = FloorPoint(pointer, 0)) {
      // Copied so that the call does not depend on placing_ staying set. Holding Shift keeps the
      // entry for another placement, and a press that misses the floor keeps it too.
      const PaletteEntry entry = *placing_;
      Place(entry, *hit);
      if (!Input::GetKey(Key::Shift)) placing_.reset();
    }
    return;
  }
  // Records where the drag starts. drag_ is cleared first so that no applied amount is left from
  // the last drag, and the counter gives each drag its own merge key. Sealing the history keeps
  // the first step out of the edit before it.
  auto begin = [&](Drag::Kind kind, const ObjectPath& target, float height) {
    drag_ = {};
    drag_.kind = kind;
    drag_.target = target;
    drag_.startPointer = pointer;
    drag_.planeHeight = height;
    drag_.startHit = FloorPoint(pointer, height).value_or(Vec3(0));
    drag_.mergeKey = fmt::format("drag#{}", ++dragCounter_);
    history_.Seal();
  };

  // The handles of the selection come first.
  if (selection_.size() >= 1) {
    // The last entry of the selection is the primary one: it carries the tool's handles here and
    // in DrawOverlay.
    const ObjectPath primary = selection_.back();
    const Vec3 at = scene_.WorldPosition(primary, document_);
    Vec2 centre, tipX, tipZ;
    if (ScreenOf(at, centre)) {
      if (tool == EditTool::Move && ScreenOf(at + Vec3(kArrowLength, 0, 0), tipX) && ScreenOf(at + Vec3(0, 0, kArrowLength), tipZ)) {
        // The arrows begin at the centre, so the first 9 pixels around it are left out; a press
        // there goes on to the tests below and can start a free move.
        if (DistanceToSegment(screen, centre, tipX) < kHandlePixels && glm::length(screen - centre) > kHandlePixels)
          return begin(Drag::Kind::MoveAxisX, primary, at.y);
        if (DistanceToSegment(screen, centre, tipZ) < kHandlePixels && glm::length(screen - centre) > kHandlePixels)
          return begin(Drag::Kind::MoveAxisZ, primary, at.y);
      }
    }
    for (const ObjectPath& p : selection_) {
      const std::vector<Vec3> route = Waypoints(p);
      for (size_t i = 0; i < route.size(); ++i) {
        Vec2 s;
        // Same condition as in DrawOverlay: a route of a single stop is not drawn, so it cannot be
        // grabbed either.
        if (route.size() > 1 && ScreenOf(route[i], s) && glm::length(s - screen) < kHandlePixels) {
          begin(Drag::Kind::Waypoint, p, route[i].y);
          // Must come after begin(), which clears the whole of drag_.
          drag_.waypoint = i;
          return;
        }
      }
      if (const std::optional<Vec3> offset = MoverOffset(p)) {
        const Vec3 from = scene_.WorldPosition(p, document_);
        Vec2 s;
        if (ScreenOf(from + *offset, s) && glm::length(s - screen) < kHandlePixels)
          return begin(Drag::Kind::MoverEnd, p, from.y);
      }
    }
  }

  const std::optional<ObjectPath> hit = scene_.Pick(cam->ScreenPointToRay(Vec3(pointer, 0)));
  if (!hit) {
    if (!add) selection_.clear();
    return;
  }
  // Read before Select changes the selection, because the branches below need the state before the
  // click.
  const bool wasSelected = std::find(selection_.begin(), selection_.end(), *hit) != selection_.end();
  if (add) {
    Select(*hit, true);
    if (wasSelected) return;  // a click that unselects starts no drag
  } else if (!wasSelected) {
    selection_ = {*hit};
  } else {
    // The grabbed one becomes the primary, the others stay selected.
    std::erase(selection_, *hit);
    selection_.push_back(*hit);
  }
  const Vec3 at = scene_.WorldPosition(*hit, document_);
  // Each press on an object starts a drag for the current tool. A move uses the plane at the
  // object's height; turning and scaling look only at the pointer's travel.
  begin(tool == EditTool::Move ? Drag::Kind::Move : tool == EditTool::Rotate ? Drag::Kind::Rotate : Drag::Kind::Scale, *hit, at.y);
}

// --- drawn over the scene ---

void LevelEditor::DrawOverlay() {
  // The background list is drawn beneath ImGui's windows, so the panels cover the overlay.
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  auto line = [&](const Vec3& a, const Vec3& b, ImU32 colour, float width) {
    Vec2 sa, sb;
    // A line with one end behind the camera is dropped whole, not clipped.
    if (ScreenOf(a, sa) && ScreenOf(b, sb)) dl->AddLine({sa.x, sa.y}, {sb.x, sb.y}, colour, width);
  };
  auto arrow = [&](const Vec3& a, const Vec3& b, ImU32 colour, float width) {
    Vec2 sa, sb;
    if (!ScreenOf(a, sa) || !ScreenOf(b, sb)) return;
    dl->AddLine({sa.x, sa.y}, {sb.x, sb.y}, colour, width);
    // Ends that nearly coincide on screen have no usable direction, and normalizing a zero vector
    // would give NaN, so the head then points right.
    const Vec2 d = glm::length(sb - sa) > 1 ? glm::normalize(sb - sa) : Vec2(1, 0);
    const Vec2 n(-d.y, d.x);
    // The head is 12 pixels long and 12 wide at any zoom, since it is built in screen space.
    const Vec2 l = sb - d * 12.0f + n * 6.0f, r = sb - d * 12.0f - n * 6.0f;
    dl->AddTriangleFilled({sb.x, sb.y}, {l.x, l.y}, {r.x, r.y}, colour);
  };
  auto dot = [&](const Vec3& p, ImU32 colour, float radius, bool filled) {
    Vec2 s;
    if (!ScreenOf(p, s)) return;
    if (filled) dl->AddCircleFilled({s.x, s.y}, radius, colour);
    else dl->AddCircle({s.x, s.y}, radius, colour, 16, 2);
  };
  auto isSelected = [&](const ObjectPath& p) { return std::find(selection_.begin(), selection_.end(), p) != selection_.end(); };

  for (const ObjectPath& p : document_.Walk()) {
    const bool selected = isSelected(p);
    // Routes: a line through the waypoints, closed for a loop; the selected one's stops as handles.
    const std::vector<Vec3> route = Waypoints(p);
    if (route.size() > 1) {
      const ImU32 colour = selected ? Rgba(255, 230, 90) : Rgba(255, 255, 255, 150);
      for (size_t i = 0; i + 1 < route.size(); ++i) arrow(route[i], route[i + 1], colour, selected ? 3.0f : 2.0f);
      auto* so = scene_.TemplateObject(p);
      Character* character = so ? so->GetComponent<Character>() : nullptr;
      // The mode comes from the template, as Waypoints returns positions only. With two stops the
      // closing arrow would lie on top of the first one, hence the test for more than two.
      if (character && character->waypointMode == Character::WaypointMode::Loop && route.size() > 2)
        arrow(route.back(), route.front(), colour, selected ? 3.0f : 2.0f);
      for (size_t i = 0; i < route.size(); ++i) {
        dot(route[i], colour, selected ? kHandlePixels : 4, selected);
        Vec2 s;
        // Numbers start at 0, matching the index that a waypoint drag uses.
        if (selected && ScreenOf(route[i], s)) dl->AddText({s.x + 10, s.y - 8}, Rgba(255, 255, 255), fmt::format("{}", i).c_str());
      }
    }
    // Button wiring: a line from the button to each of its targets.
    for (const ObjectPath& target : ButtonTargets(p)) {
      // Both ends are raised by 0.3 so that the wire runs above the objects' origins.
      const Vec3 from = scene_.WorldPosition(p, document_) + Vec3(0, 0.3f, 0);
      const Vec3 to = scene_.WorldPosition(target, document_) + Vec3(0, 0.3f, 0);
      line(from, to, Rgba(255, 150, 40), selected ? 3.0f : 2.0f);
      dot(to, Rgba(255, 150, 40), 5, true);
    }
    // Moving props: the arrow of their way.
    if (const std::optional<Vec3> offset = MoverOffset(p)) {
      const Vec3 from = scene_.WorldPosition(p, document_);
      arrow(from, from + *offset, Rgba(80, 220, 255), selected ? 3.0f : 2.0f);
      // The ring marks the spot where HandleViewport lets the end of the move be grabbed.
      if (selected) dot(from + *offset, Rgba(80, 220, 255), kHandlePixels, false);
    }
  }

  // The selection's boxes, and the handles of the tool on the last one picked.
  for (const ObjectPath& p : selection_) {
    const std::optional<engine::Bounds> box = scene_.WorldBounds(p);
    if (!box) continue;
    const Vec3 lo = box->min(), hi = box->max();
    // Corners 0 to 3 go round the bottom and 4 to 7 lie above them in the same order. The edge
    // table relies on this: four bottom edges, four top edges, then the uprights i to i + 4.
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                       {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) line(c[e[0]], c[e[1]], Rgba(255, 220, 60), 2);
  }
  if (!selection_.empty()) {
    const Vec3 at = scene_.WorldPosition(selection_.back(), document_);
    if (tool == EditTool::Move) {
      arrow(at, at + Vec3(kArrowLength, 0, 0), Rgba(240, 70, 70), 4);
      arrow(at, at + Vec3(0, 0, kArrowLength), Rgba(70, 130, 255), 4);
      dot(at, Rgba(255, 255, 255), 6, true);
    } else if (tool == EditTool::Rotate) {
      // A circle of 48 chords, 7.5 degrees each, flat in the world. It is only a sign of the tool:
      // a turn starts by pressing on an object, not on the ring.
      for (int i = 0; i < 48; ++i) {
        const float a0 = float(i) / 48 * 6.2831853f, a1 = float(i + 1) / 48 * 6.2831853f;
        line(at + Vec3(std::cos(a0), 0, std::sin(a0)) * kArrowLength, at + Vec3(std::cos(a1), 0, std::sin(a1)) * kArrowLength,
             Rgba(120, 255, 120), 3);
      }
    } else {
      dot(at, Rgba(255, 255, 255), 6, true);
      Vec2 s;
      if (ScreenOf(at, s)) dl->AddRect({s.x - 12, s.y - 12}, {s.x + 12, s.y + 12}, Rgba(255, 200, 80), 0, 0, 3);
    }
  }

  // The object about to be placed follows the pointer over the floor.
  if (placing_ && !(imgui_ && imgui_->WantsPointer()))
    if (const auto hit = FloorPoint(Input::mousePosition(), 0)) {
      // Shows the snapped point, so the marker jumps from grid point to grid point while snapping
      // is on.
      const Vec3 p = SnapPoint(*hit);
      dot(p, Rgba(120, 255, 160), 10, false);
      Vec2 s;
      if (ScreenOf(p, s)) dl->AddText({s.x + 12, s.y - 8}, Rgba(120, 255, 160), placing_->label.c_str());
    }
}

}  // namespace trickshot::editor
