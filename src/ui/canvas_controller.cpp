/*
 * Awake brings the canvas to a known starting state, and Update refits the screens' frame when
 * needed. The fit turns the safe area from pixels into fractions of the screen, then into canvas
 * units through the scaler's reference resolution.
 */
#include "src/ui/canvas_controller.h"

#include <algorithm>

namespace trickshot {

void CanvasController::Awake() {
  SingletonCreate<CanvasController>::Awake();
  // The popups and the static counters belong to the surviving instance, so a duplicate must leave
  // before the resets below.
  if (IsDestroyed() || instance.get() != this) return;  // a duplicate destroys itself
  if (buildScreensOnCreate && panels.empty() && popups.empty() && overlays.empty()) BuildGameScreens(*this);
  if (!canvas) canvas = GetComponent<engine::Canvas>();
  CloseAllPopups();
  if (engine::SceneObject* a = alert.get()) a->SetActive(false);
  SetAnimationCount(0);
  SetLoadingCount(0);
}

void CanvasController::Update() {
  const engine::Vec2 screen = engine::Device::screenSize();
  // resolution is static and outlives a controller; fitted_ makes a new one fit even at an
  // unchanged size.
  if (!fitted_ || screen != resolution) {
    fitted_ = true;
    resolution = screen;
    MakeCanvasFitIPhoneX();
  }
}

void CanvasController::MakeCanvasFitIPhoneX() {
  engine::RectTransform* frame = narrowViewScaler.get();
  if (!frame) return;
  const engine::Vec2 screen = engine::Device::screenSize();
  const float W = screen.x, H = screen.y;
  if (W <= 0 || H <= 0) return;
  const bool landscape = W > H;

  // 1. Fill the parent.
  frame->anchorMin = {0, 0};
  frame->anchorMax = {1, 1};
  frame->pivot = {0.5f, 0.5f};
  frame->anchoredPosition = {0, 0};
  frame->sizeDelta = {0, 0};
  frame->transform().SetLocalScale(engine::Vec3(1));
  // Must be read while the frame still fills its parent, before place() changes its anchors and
  // size.
  const float P = frame->parentRect().width;  // the frame's width now (canvas units)

  // 2, 3. The safe area, with the overrides for phones that report it wrong.
  engine::PixelRect S = engine::Device::safeArea();
  const std::string model = engine::Device::modelName();
  if (model == "iPhone7,1" || model == "iPhone8,2") {
    S = {0, 0, W, H};
  } else if (model == "iPhone11,2" || model == "iPhone11,4" || model == "iPhone11,6" || model == "iPhone11,8") {
    // The insets are for a long side of 812, so k scales them to pixels: a 1125x2436 screen gives
    // k = 3 and S = {48, 102, 1029, 2202}.
    const float k = std::max(W, H) / 812.0f;
    if (landscape) S = {44 * k, 16 * k, W - 88 * k, H - 32 * k};
    else S = {16 * k, 34 * k, W - 32 * k, H - 78 * k};
  }
  // 4.
  safeAreaRect = S;
  const float nx = S.x / W, ny = S.y / H, nw = S.width / W, nh = S.height / H;
  const float ncx = nx + nw * 0.5f, ncy = ny + nh * 0.5f;
  engine::CanvasScaler* scaler = canvas ? canvas->sceneObject().GetComponent<engine::CanvasScaler>() : cscaler();
  if (!scaler) return;

  auto place = [&](float cw, float ch, float scale) {
    frame->anchorMin = frame->anchorMax = {0.5f, 0.5f};
    frame->pivot = {0.5f, 0.5f};
    frame->sizeDelta = {cw * nw, ch * nh};
    frame->transform().SetLocalScale(engine::Vec3(scale));
    // Offset of the safe area's centre from the canvas centre; with the S above and a 1080x2338.56
    // canvas, about (0, -14.4).
    frame->anchoredPosition = {cw * ncx - cw / 2, ch * ncy - ch / 2};
  };
  if (landscape) {
    // 5.
    const float R = scaler->referenceResolution.y;
    const float CW = R / H * W;
    const float CH = CW / W * H;
    place(CW, CH, 1);
    return;
  }
  // 6. Portrait: only narrower screens than the design are fitted (they are the notched ones).
  if (!NarrowAspectLayout()) return;
  const float R = scaler->referenceResolution.x;
  const float CH = R / W * H;
  // Shrinks the frame when the parent is narrower than the reference width, and never enlarges it.
  place(R, CH, P > 0 ? std::min(P / R, 1.0f) : 1.0f);
}

}  // namespace trickshot
