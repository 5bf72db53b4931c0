// UISystem: the engine system that runs the UI. In the input phase it lays every canvas out and
// turns the primary pointer (engine/platform's Input, so scripted input drives the UI too) into
// pointer events: press, release, click (only when the release is over the pressed element) and
// drag (after the pointer moved dragThreshold pixels) for the topmost raycast target. In the render
// phase, after the scene, it lays out again, builds the geometry of every graphic in draw order
// (hierarchy order, later siblings on top; canvas layers by sorting order, overlay canvases last)
// into batches and hands them to the render backend.
//
// Layout is in pixels of the render target, origin bottom left, y up.
//
// Lifetimes: canvases() changes when a canvas is enabled, disabled or destroyed. Graphic and
// handler pointers (Raycast, selected) stay valid until the end of the frame (destruction is
// deferred); keep a Handle<T> longer. drawList() and stats() are rebuilt by the next Render() or
// BuildDrawList().
#pragma once

#include "engine/core/engine.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"

#include <vector>

namespace engine {

class Canvas;
class Camera;
class RectTransform;

class UISystem : public EngineSystem {
 public:
  explicit UISystem(Engine& engine);
  ~UISystem() override;

  // Input after the platform (-1000), drawing after the scene's render system (1000).
  int order() const override { return 1100; }
  FramePhase phase() const override { return FramePhase::UI; }
  void BeginFrame() override;
  void Render() override;
  void SceneUnloading() override;

  // The UI system of the scene's engine (or of the current engine); null when there is none.
  static UISystem* For(const Scene& scene);

  void Register(Canvas& canvas);
  void Unregister(Canvas& canvas);
  const std::vector<Canvas*>& canvases() const { return canvases_; }

  // --- pointer ---
  // Whether the pointer was over a raycast target (visible or not) when input was read this frame.
  bool IsPointerOverUI() const { return pointerOverUI_; }
  // The topmost raycast target at a pixel, from the last layout; null over nothing.
  Graphic* Raycast(const Vec2& pixel) const;
  // Every raycast target at a pixel, topmost first.
  std::vector<Graphic*> RaycastAll(const Vec2& pixel) const;
  float dragThreshold = 10;  // pixels the pointer moves before a press becomes a drag

  // The control that holds the focus (a text field), or null.
  PointerHandler* selected() const;
  // Gives the focus to `handler` (a component); the one that had it gets OnDeselect.
  void SetSelected(PointerHandler* handler);

  // --- layout and drawing ---
  // Lays every canvas out now (the system does it each frame; tests and tools may call it).
  void Layout();
  // The target size in pixels: the render system's, else the device screen.
  Vec2 screenSize() const;
  // The geometry handed to the backend in the last frame.
  const UiDrawList& drawList() const { return drawList_; }
  // Builds the draw list from the last layout (Render does it each frame).
  void BuildDrawList();

  struct Stats {
    int layers = 0;    // canvases drawn as their own layer
    int elements = 0;  // graphics laid out
    int batches = 0;   // draw calls
    int vertices = 0;
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Element {
    Handle<Graphic> graphic;
    Mat4 pixel{1};
    Rect rect;
    float alpha = 1;
    bool raycast = true;
    bool clip = false;
    Rect clipRect;
  };
  struct Layer {
    Canvas* canvas = nullptr;
    Camera* camera = nullptr;  // null: overlay
    float planeDistance = 1;
    int sortingOrder = 0;
    size_t sequence = 0;
    std::vector<Element> elements;
  };
  struct TraverseState {
    float alpha = 1;
    bool blocks = true;
    bool clip = false;
    Rect clipRect;
  };
  struct Press {
    bool active = false;
    bool dragging = false;
    PointerEventData data;
    Handle<Component> down, click, drag;
  };

  void Traverse(SceneObject& object, const Mat4& parentPixel, const Rect& parentRect, TraverseState state,
                size_t layer);
  bool Hits(const Element& e, const Vec2& pixel) const;
  void HandlePointer();
  Component* FindHandler(SceneObject* hit, uint32_t bit) const;
  static PointerHandler* AsHandler(Component* c) { return dynamic_cast<PointerHandler*>(c); }

  Engine& engine_;
  std::vector<Canvas*> canvases_;
  std::vector<Layer> layers_;
  std::vector<size_t> drawOrder_;  // layer indices, first drawn first
  UiDrawList drawList_;
  UiMesh mesh_;
  Stats stats_;
  Press press_;
  Handle<Component> selected_;
  bool pointerOverUI_ = false;
};

// Whether the pointer is over the UI of the current engine (false without a UI system).
bool IsPointerOverUI();

}  // namespace engine
