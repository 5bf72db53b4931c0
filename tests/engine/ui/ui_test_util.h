// Shared test fixture: an engine with the null render backend at a chosen target size, the UI
// system, the asset store over the repository and build trees (for the baked fonts), and frames
// driven with pointer input fed straight into the input state.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/data/asset_store.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <functional>

namespace engine::testing_ui {

struct UiFixture : ::testing::Test {
  AssetStore store;
  Engine engine;
  RenderSystem& render = engine.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
  UISystem& ui = engine.AddSystem<UISystem>(engine);
  InputState& input = Input::state();

  UiFixture() {
    store.AddDefaultRoots();
    SetScreen(540, 1170);
    input = InputState{};
  }
  ~UiFixture() override {
    Device::SetSafeAreaInsets({});
    Input::state() = InputState{};
  }
  void SetScreen(int w, int h) {
    render.SetTargetSize(w, h);
    Device::SetScreenSize({float(w), float(h)});
  }
  // A root canvas with a scaler at the given reference resolution.
  Canvas* MakeCanvas(Vec2 reference = {1080, 1920}, float match = 0) {
    SceneObject* o = CreateUIObject("Canvas");
    auto* c = o->AddComponent<Canvas>();
    auto* s = o->AddComponent<CanvasScaler>();
    s->referenceResolution = reference;
    s->matchWidthOrHeight = match;
    return c;
  }
  // A child UI object with anchors, position and size.
  RectTransform* Child(const char* name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position = {0, 0},
                      Vec2 size = {100, 100}) {
    SceneObject* o = CreateUIObject(name, parent);
    auto& rt = RectOf(*o);
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return &rt;
  }
  // One frame of `seconds`, with `feed` putting this frame's pointer events into the input state.
  void Frame(const std::function<void(InputState&)>& feed = nullptr, float seconds = 1.0f / 60.0f) {
    input.BeginFrame();
    if (feed) feed(input);
    engine.RunFrame(seconds);
  }
  void Press(Vec2 p) { Frame([&](InputState& s) { s.PointerPressed(InputState::kMouse, p); }); }
  void Move(Vec2 p) { Frame([&](InputState& s) { s.PointerMoved(InputState::kMouse, p); }); }
  void Release(Vec2 p) { Frame([&](InputState& s) { s.PointerReleased(InputState::kMouse, p); }); }
  void Tap(Vec2 p) {
    Press(p);
    Release(p);
  }
  // The centre of an element in target pixels (from the last layout).
  static Vec2 Centre(const RectTransform& rt) {
    const engine::Rect r = rt.ScreenRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  }
};

}  // namespace engine::testing_ui
