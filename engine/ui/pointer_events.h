// Pointer events: what the UI system tells components about the primary pointer. A component that
// wants them derives from PointerHandler besides Component and says which it takes. Events go to
// the topmost raycast target under the pointer and bubble up its parents to the first live
// component that takes them.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

#include <cstdint>

namespace engine {

class SceneObject;

struct PointerEventData {
  Vec2 position{0};       // now, target pixels (origin bottom left)
  Vec2 pressPosition{0};  // where the press began
  Vec2 delta{0};          // movement since the last event, pixels
  Handle<SceneObject> pressHit;    // the raycast target hit by the press
  Handle<SceneObject> currentHit;  // the raycast target under the pointer now
  bool dragging = false;
};

enum PointerEventBits : uint32_t {
  kPointerDown = 1,
  kPointerUp = 2,
  kPointerClick = 4,
  kPointerDrag = 8,  // begin drag, drag, end drag
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  // The events (PointerEventBits) this handler takes.
  virtual uint32_t pointerEvents() const = 0;
  virtual void OnPointerDown(PointerEventData&) {}
  virtual void OnPointerUp(PointerEventData&) {}
  virtual void OnPointerClick(PointerEventData&) {}
  virtual void OnBeginDrag(PointerEventData&) {}
  virtual void OnDrag(PointerEventData&) {}
  virtual void OnEndDrag(PointerEventData&) {}
  // The UI system's selection moved away from this handler (a press elsewhere).
  virtual void OnDeselect() {}
};

}  // namespace engine
