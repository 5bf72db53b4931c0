// CanvasController: the one owner of the screen canvas. Every screen lives under it in one of
// three kinds — panels (full-screen pages), popups (dialogs over a panel) and overlays (transient
// full-screen layers), at most one of each kind shown at a time — and is opened and closed by its
// enumeration value. The controller counts running screen animations (the input blocker is shown
// while any runs) and loading operations, hands out typed access to each screen's component,
// switches the canvas between overlay drawing and drawing through a camera, and fits the frame
// that holds the screens to the safe area of notched displays.
//
// When it is created without screens (the game's normal start) it builds the game's screen trees
// (BuildGameScreens, canvas_screens.cpp).
#pragma once

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/foundation/singleton.h"
#include "src/foundation/text_compare.h"
#include "src/ui/screen_names.h"
#include "src/ui/ui_element_base.h"
#include "src/ui/ui_generic_alert.h"

#include <functional>
#include <string>
#include <vector>

namespace trickshot {

template <class T, class P, class Po, class O>
class CanvasControllerBase : public SingletonCreate<T> {
 public:
  using Callback = std::function<void()>;

  std::vector<engine::Handle<engine::SceneObject>> panels;
  std::vector<engine::Handle<engine::SceneObject>> popups;
  std::vector<engine::Handle<engine::SceneObject>> overlays;
  engine::Handle<engine::SceneObject> alert;  // the generic alert box (UI_GenericAlert on it)
  engine::Handle<engine::SceneObject> loading;
  engine::Handle<engine::SceneObject> interactionBlocker;
  engine::Handle<engine::Camera> CanvasCamera;
  engine::Handle<engine::Canvas> canvas;
  engine::Handle<engine::RectTransform> narrowViewScaler;

  // --- opening and closing, by value ---
  static void Open(P panel) { OpenIn(Kind::Panel, ScreenName(panel)); }
  static void Open(Po popup) { OpenIn(Kind::Popup, ScreenName(popup)); }
  static void Open(O overlay) { OpenIn(Kind::Overlay, ScreenName(overlay)); }
  static void ClosePanel(P panel, Callback onCloseCompleteAction = nullptr) {
    CloseIn(Kind::Panel, ScreenName(panel), std::move(onCloseCompleteAction));
  }
  static void ClosePopup(Po popup, Callback onCloseCompleteAction = nullptr) {
    CloseIn(Kind::Popup, ScreenName(popup), std::move(onCloseCompleteAction));
  }
  static void CloseOverlay(O overlay, Callback onCloseCompleteAction = nullptr) {
    CloseIn(Kind::Overlay, ScreenName(overlay), std::move(onCloseCompleteAction));
  }
  // Hide every shown screen of the kind at once: no animation, no callback.
  static void CloseAllPanels() { HideAll(Kind::Panel); }
  static void CloseAllPopups() { HideAll(Kind::Popup); }
  static void CloseAllOverlays() { HideAll(Kind::Overlay); }
  static bool IsActiveAnyPopup() {
    T* self = SingletonCreate<T>::Instance();
    if (!self) return false;
    for (auto& h : self->popups)
      if (h && h->activeInHierarchy()) return true;
    return false;
  }
  // The screen component of type C on the first object of the kind that has one; null when none.
  template <class C> static C* GetPanel() { return Find<C>(Kind::Panel); }
  template <class C> static C* GetPopup() { return Find<C>(Kind::Popup); }
  template <class C> static C* GetOverlay() { return Find<C>(Kind::Overlay); }
  // The object of a screen, or null.
  static engine::SceneObject* ScreenObject(P panel) { return FindNamed(Kind::Panel, ScreenName(panel)); }
  static engine::SceneObject* ScreenObject(Po popup) { return FindNamed(Kind::Popup, ScreenName(popup)); }
  static engine::SceneObject* ScreenObject(O overlay) { return FindNamed(Kind::Overlay, ScreenName(overlay)); }

  // The generic alert box of the canvas (static, like the other screen access), or null.
  static UI_GenericAlert* GenericAlert() {
    T* self = SingletonCreate<T>::Instance();
    engine::SceneObject* o = self ? self->alert.get() : nullptr;
    return o ? o->template GetComponent<UI_GenericAlert>() : nullptr;
  }

  // Draws the canvas through `cam` (plane distance 1), or over everything with none.
  void SetCamera(engine::Camera* cam) {
    engine::Canvas* c = canvas.get();
    if (!c) return;
    c->SetCamera(cam);
    c->planeDistance = 1;
  }
  // Whether the screen is narrower than the design aspect (reference width over height).
  bool NarrowAspectLayout() {
    if (!CanvasCamera) CanvasCamera = engine::Camera::main();
    const engine::CanvasScaler* s = cscaler();
    float aspect = 0;
    if (engine::Camera* cam = CanvasCamera.get()) aspect = cam->aspect();
    if (aspect <= 0) {
      const engine::Vec2 screen = engine::Device::screenSize();
      aspect = screen.y > 0 ? screen.x / screen.y : 0;
    }
    return s && s->referenceResolution.y > 0 && aspect < s->referenceResolution.x / s->referenceResolution.y;
  }
  engine::CanvasScaler* cscaler() {
    if (!_cscaler) _cscaler = this->sceneObject().template GetComponent<engine::CanvasScaler>();
    return _cscaler.get();
  }

  // --- counters ---
  static int AnimationCount() { return _animationCount; }
  static void SetAnimationCount(int value) {
    if (value < 0) engine::Log::Warning("Negative animationCount!");
    _animationCount = std::max(0, value);
    if (T* self = SingletonCreate<T>::Existing())
      if (engine::SceneObject* b = self->interactionBlocker.get()) b->SetActive(_animationCount > 0);
  }
  static int LoadingCount() { return _loadingCount; }
  static void SetLoadingCount(int value) {
    if (value < 0) engine::Log::Warning("Negative loadingCount!");
    _loadingCount = std::max(0, value);
    if (T* self = SingletonCreate<T>::Existing())
      if (engine::SceneObject* l = self->loading.get()) l->SetActive(_loadingCount > 0);
  }

 protected:
  enum class Kind { Panel, Popup, Overlay };
  engine::Handle<engine::CanvasScaler> _cscaler;
  static inline int _animationCount = 0;
  static inline int _loadingCount = 0;

  std::vector<engine::Handle<engine::SceneObject>>& ListOf(Kind kind) {
    return kind == Kind::Panel ? panels : kind == Kind::Popup ? popups : overlays;
  }
  static const char* KindWord(Kind kind) {
    return kind == Kind::Panel ? "panel" : kind == Kind::Popup ? "Popup" : "Overlay";
  }
  static engine::SceneObject* FindNamed(Kind kind, std::string_view name) {
    T* self = SingletonCreate<T>::Instance();
    if (!self || name.empty()) return nullptr;
    for (auto& h : self->ListOf(kind))
      if (engine::SceneObject* o = h.get(); o && EqualsIgnoreCase(o->name(), name)) return o;
    return nullptr;
  }
  static void HideAll(Kind kind) {
    T* self = SingletonCreate<T>::Instance();
    if (!self) return;
    for (auto& h : self->ListOf(kind))
      if (engine::SceneObject* o = h.get(); o && o->activeSelf()) o->SetActive(false);
  }
  static void OpenIn(Kind kind, std::string_view name) {
    HideAll(kind);
    engine::SceneObject* found = FindNamed(kind, name);
    if (!found) {
      engine::Log::Warning("No {} with name: {}", KindWord(kind), name);
      return;
    }
    HideAll(kind);
    found->SetActive(true);
  }
  static void CloseIn(Kind kind, std::string_view name, Callback callback) {
    engine::SceneObject* found = FindNamed(kind, name);
    UI_ElementBase* element = found && found->activeInHierarchy() ? found->GetComponent<UI_ElementBase>() : nullptr;
    if (element) {
      element->Close(std::move(callback));
      return;
    }
    if (callback) callback();
  }
  template <class C>
  static C* Find(Kind kind) {
    T* self = SingletonCreate<T>::Instance();
    if (!self) return nullptr;
    for (auto& h : self->ListOf(kind))
      if (engine::SceneObject* o = h.get())
        if (C* c = o->GetComponent<C>()) return c;
    return nullptr;
  }
};

class CanvasController : public CanvasControllerBase<CanvasController, Panels, Popups, Overlays> {
  TRICKSHOT_TYPE(CanvasController)
 public:
  // The safe area the frame was last fitted to, in screen pixels, and the screen size then.
  static inline engine::PixelRect safeAreaRect;
  static inline engine::Vec2 resolution{0, 0};
  // Whether a new controller builds the game's screens (off for tests that bring their own).
  static inline bool buildScreensOnCreate = true;

  // Registers the one instance, builds the screens when it has none, hides every popup and the
  // alert, and zeroes both counters.
  void Awake() override;
  // Fits the frame at the first frame and whenever the screen size changes.
  void Update() override;
  // Fits narrowViewScaler to the safe area (device overrides for some phone models).
  void MakeCanvasFitIPhoneX();

  void Reflect(engine::FieldVisitor&) override {}

 private:
  bool fitted_ = false;
};

// Builds the canvas (scaler, safe-area frame, blocker, loading sign) and every screen of the game
// under `controller`'s object, filling its screen lists.
void BuildGameScreens(CanvasController& controller);

}  // namespace trickshot
