/*
 * Turns the live canvases into flat layers of placed graphics, then answers pointer queries and
 * builds draw batches from those layers. Layout fills layers_ in hierarchy order and drawOrder_
 * with their sorted indices; raycasts walk that order backwards, so what is drawn last is hit
 * first, while BuildDrawList walks it forwards. BeginFrame lays out before it reads the pointer,
 * and Render lays out again, so changes made by event handlers show in the same frame. Between a
 * press and its release, press_ keeps the handlers picked at the press. Unregister and
 * SceneUnloading empty the layers, after which queries find nothing until the next Layout.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/render/backend.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine {

namespace {

// The product applies right to left: a point is scaled, then rotated, then moved, so the position
// itself is neither scaled nor turned.
Mat4 LocalMatrix(const Transform& t) {
  return glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
         glm::scale(Mat4(1), t.localScale());
}

// All four corners are needed because a rotation can make any of them the extreme one. The result
// is axis-aligned: a 100 x 100 square turned by 45 degrees gives bounds about 141 wide.
Rect PixelBounds(const Mat4& pixel, const Rect& r) {
  Vec2 lo(1e30f), hi(-1e30f);
  for (const Vec2 c : {Vec2(r.x, r.y), Vec2(r.x, r.y + r.height), Vec2(r.x + r.width, r.y), Vec2(r.x + r.width, r.y + r.height)}) {
    const Vec2 p(pixel * Vec4(c, 0, 1));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Finds where the line through the pixel along z meets the element's own z = 0 plane. p is the
// pixel at depth 0 and d the z direction, both in local space; p slides along d until its z is 0.
// An element seen edge-on has d.z near 0, and the step is skipped to avoid dividing by it.
Vec2 ToLocal(const Mat4& pixel, const Vec2& point) {
  const Mat4 inv = glm::inverse(pixel);
  Vec4 p = inv * Vec4(point, 0, 1);
  const Vec4 d = inv * Vec4(0, 0, 1, 0);
  if (std::abs(d.z) > 1e-8f) p -= d * (p.z / d.z);
  return Vec2(p);
}

// Target pixels on the plane `distance` in front of the camera to world space.
Mat4 PixelToWorld(const Camera& camera, float distance) {
  // Three sampled points give the matrix its columns: the differences are one pixel right and one
  // pixel up in world space, so pixel (x, y) lands at origin + x * ex + y * ey.
  const Vec3 origin = camera.ScreenToWorldPoint({0, 0, distance});
  const Vec3 ex = camera.ScreenToWorldPoint({1, 0, distance}) - origin;
  const Vec3 ey = camera.ScreenToWorldPoint({0, 1, distance}) - origin;
  const Vec3 ez = camera.transform().forward() * glm::length(ex);
  return Mat4(Vec4(ex, 0), Vec4(ey, 0), Vec4(ez, 0), Vec4(origin, 1));
}

}  // namespace

UISystem::UISystem(Engine& engine) : engine_(engine) {
  RegisterUiTypes();
  // Canvases that became active before the system existed.
  for (Canvas* c : engine_.scene().FindObjectsOfType<Canvas>())
    if (c->enabled()) Register(*c);
}

// Register calls Unregister on a canvas's previous system, so a canvas that outlives this one must
// not keep pointing at it.
UISystem::~UISystem() {
  for (Canvas* c : canvases_) c->registeredWith_ = nullptr;
}

UISystem* UISystem::For(const Scene& scene) {
  Engine* engine = scene.engine() ? scene.engine() : Engine::CurrentOrNull();
  return engine ? engine->GetSystem<UISystem>() : nullptr;
}

// A canvas belongs to one system at a time: a repeated call does nothing, and a canvas held by
// another system leaves that one first. The order of registration matters, since it settles ties
// in the draw order.
void UISystem::Register(Canvas& canvas) {
  if (canvas.registeredWith_ == this) return;
  if (canvas.registeredWith_) canvas.registeredWith_->Unregister(canvas);
  canvas.registeredWith_ = this;
  canvases_.push_back(&canvas);
}

void UISystem::Unregister(Canvas& canvas) {
  if (canvas.registeredWith_ != this) return;
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &canvas), canvases_.end());
  canvas.registeredWith_ = nullptr;
  layers_.clear();  // it may have been drawn; lay out again before the next use
  drawOrder_.clear();
}

// The press and the focus are dropped silently here: no OnPointerUp, OnEndDrag or OnDeselect is
// sent.
void UISystem::SceneUnloading() {
  press_ = {};
  selected_.Reset();
  layers_.clear();
  drawOrder_.clear();
}

Vec2 UISystem::screenSize() const {
  if (RenderSystem* r = engine_.GetSystem<RenderSystem>()) return r->targetSize();
  return Device::screenSize();
}

// --- layout ---

void UISystem::Layout() {
  layers_.clear();
  drawOrder_.clear();
  stats_ = {};
  const Vec2 screen = screenSize();
  for (Canvas* canvas : canvases_) {
    // Nested canvases are skipped here because Traverse reaches them from their root.
    if (!IsLive(*canvas) || !canvas->isRootCanvas()) continue;
    Camera* camera = canvas->drawCamera();
    const Rect area = camera ? camera->pixelRect() : Rect{0, 0, screen.x, screen.y};
    const CanvasScaler* scaler = canvas->GetComponent<CanvasScaler>();
    const float scale = scaler ? scaler->ComputeScale({area.width, area.height}) : 1.0f;
    canvas->scaleFactor_ = scale;
    // Canvas units are pixels divided by the scale. An area of 1920 x 1080 at scale 2 gives 960 x
    // 540 units and a root rectangle starting at (-480, -270); the pixel matrix takes that corner
    // to -480 * 2 + 960 = 0 and -270 * 2 + 540 = 0.
    canvas->size_ = Vec2(area.width, area.height) / scale;
    const Vec2 centre(area.x + area.width * 0.5f, area.y + area.height * 0.5f);
    const Rect root{-canvas->size_.x * 0.5f, -canvas->size_.y * 0.5f, canvas->size_.x, canvas->size_.y};
    // The root canvas's own rectangle and transform are the screen's, whatever they held.
    Transform& t = canvas->transform();
    if (t.localPosition() != Vec3(centre, 0)) t.SetLocalPosition(Vec3(centre, 0));
    if (t.localScale() != Vec3(scale, scale, 1)) t.SetLocalScale(Vec3(scale, scale, 1));
    // Quat takes w first, so (1, 0, 0, 0) is no rotation.
    if (t.localRotation() != Quat(1, 0, 0, 0)) t.SetLocalRotation(Quat(1, 0, 0, 0));
    const Mat4 pixel = glm::translate(Mat4(1), Vec3(centre, 0)) * glm::scale(Mat4(1), Vec3(scale, scale, 1));
    if (RectTransform* rt = canvas->GetComponent<RectTransform>()) {
      rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0.5f);
      rt->anchoredPosition = Vec2(0);
      rt->sizeDelta = canvas->size_;
      // The root has no parent rectangle to be laid out in, so its results are written directly
      // instead of through RectTransform::Layout.
      rt->rect_ = root;
      rt->parentRect_ = root;
      rt->pixelMatrix_ = pixel;
    }
    Layer layer;
    layer.canvas = canvas;
    layer.camera = camera;
    layer.planeDistance = canvas->planeDistance;
    layer.sortingOrder = canvas->sortingOrder;
    layer.sequence = layers_.size();
    layers_.push_back(std::move(layer));
    TraverseState state;
    // An index, not a reference: Traverse may append layers for nested canvases, and the vector
    // may then move its elements.
    const size_t index = layers_.size() - 1;
    if (const CanvasGroup* g = canvas->GetComponent<CanvasGroup>(); g && g->enabled()) {
      state.alpha = g->alpha;
      state.blocks = g->blocksRaycasts;
    }
    // The canvas's own graphics are queued before its children are visited, so they lie beneath
    // them.
    for (const Graphic* g : canvas->sceneObject().GetComponents<Graphic>())
      if (IsLive(*g)) {
        Element e;
        e.graphic = const_cast<Graphic*>(g);
        e.pixel = pixel;
        e.rect = root;
        e.alpha = state.alpha;
        e.raycast = state.blocks;
        layers_[index].elements.push_back(e);
      }
    for (Transform* child : canvas->transform().children()) Traverse(child->sceneObject(), pixel, root, state, index);
  }
  for (size_t i = 0; i < layers_.size(); ++i) drawOrder_.push_back(i);
  // Camera canvases first (by camera depth), then overlays; each by sorting order, then creation.
  std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [&](size_t a, size_t b) {
    const Layer& la = layers_[a];
    const Layer& lb = layers_[b];
    // Camera depth outranks sorting order, and being an overlay outranks both. A camera canvas at
    // depth 1 with order 5 comes first, then one at depth 2 with order 0, then an overlay with
    // order -10.
    const bool oa = la.camera == nullptr, ob = lb.camera == nullptr;
    if (oa != ob) return !oa;
    if (!oa && la.camera->depth != lb.camera->depth) return la.camera->depth < lb.camera->depth;
    if (la.sortingOrder != lb.sortingOrder) return la.sortingOrder < lb.sortingOrder;
    // A nested layer is appended after the layer that encloses it, so with equal sorting orders it
    // draws on top of it.
    return la.sequence < lb.sequence;
  });
  stats_.layers = int(layers_.size());
  for (const Layer& l : layers_) stats_.elements += int(l.elements.size());
}

// Walks depth first and queues an object's graphics before its children's, which puts children
// above parents and later siblings above earlier ones. The state and the layer index are passed by
// value, so a group, mask or nested canvas affects its own subtree and not its siblings.
void UISystem::Traverse(SceneObject& object, const Mat4& parentPixel, const Rect& parentRect, TraverseState state,
                        size_t layer) {
  // Returning here leaves out the whole subtree, not just this object.
  if (!object.activeSelf() || object.IsDestroyed()) return;
  Transform& t = object.transform();
  RectTransform* rt = object.GetComponent<RectTransform>();
  Rect rect;
  if (rt) {
    if (const SafeAreaFitter* fit = object.GetComponent<SafeAreaFitter>(); fit && fit->enabled()) {
      // The safe area's corners as fractions of the parent's rectangle.
      const PixelRect safe = Device::safeArea();
      const Vec2 lo = ToLocal(parentPixel, {safe.x, safe.y});
      const Vec2 hi = ToLocal(parentPixel, {safe.x + safe.width, safe.y + safe.height});
      // The lower limit on the size avoids a division by zero in an empty parent. With a parent
      // from -480 to 480 and a safe area starting at -432, anchorMin.x is 48 / 960 = 0.05.
      const Vec2 pMin(parentRect.x, parentRect.y), pSize(std::max(parentRect.width, 1e-6f), std::max(parentRect.height, 1e-6f));
      rt->anchorMin = (lo - pMin) / pSize;
      rt->anchorMax = (hi - pMin) / pSize;
      rt->anchoredPosition = Vec2(0);
      rt->sizeDelta = Vec2(0);
    }
    rt->Layout(parentRect);
    rect = rt->rect();
  } else {
    // A plain object spans its parent (seen from wherever its transform puts it).
    const Vec3 p = t.localPosition();
    // Subtracting the position cancels the move that the matrix below applies. With a parent
    // rectangle starting at -50 and a child at 20, the rectangle starts at -70 and, without
    // rotation or scale, lands on -50 again.
    rect = {parentRect.x - p.x, parentRect.y - p.y, parentRect.width, parentRect.height};
  }
  const Mat4 pixel = parentPixel * LocalMatrix(t);
  if (rt) rt->pixelMatrix_ = pixel;

  if (const CanvasGroup* g = object.GetComponent<CanvasGroup>(); g && g->enabled()) {
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. With ignoreParentGroups the inner group
    // starts afresh and gives 0.5.
    state.alpha = g->ignoreParentGroups ? g->alpha : state.alpha * g->alpha;
    state.blocks = g->ignoreParentGroups ? g->blocksRaycasts : state.blocks && g->blocksRaycasts;
  }
  // Only a canvas that overrides sorting gets a layer of its own; others stay in the enclosing
  // layer. The new layer takes over the camera and plane distance, and the inherited alpha and
  // clip still apply inside it.
  if (Canvas* nested = object.GetComponent<Canvas>(); nested && nested->enabled() && nested->overrideSorting) {
    Layer l;
    l.canvas = nested;
    l.camera = layers_[layer].camera;
    l.planeDistance = layers_[layer].planeDistance;
    l.sortingOrder = nested->sortingOrder;
    l.sequence = layers_.size();
    nested->scaleFactor_ = layers_[layer].canvas->scaleFactor_;
    nested->size_ = Vec2(rect.width, rect.height);
    layers_.push_back(std::move(l));
    layer = layers_.size() - 1;
  }
  for (Graphic* g : object.GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    Element e;
    e.graphic = g;
    e.pixel = pixel;
    e.rect = rect;
    e.alpha = state.alpha;
    e.raycast = state.blocks;
    e.clip = state.clip;
    e.clipRect = state.clipRect;
    layers_[layer].elements.push_back(e);
  }
  // The mask is read after this object's graphics were queued, so it clips the children but not
  // the object itself. Masks within masks narrow the clip to their common part.
  if (const RectMask* mask = object.GetComponent<RectMask>(); mask && mask->enabled()) {
    const Rect bounds = PixelBounds(pixel, rect);
    state.clipRect = state.clip ? Intersect(state.clipRect, bounds) : bounds;
    state.clip = true;
  }
  for (Transform* child : t.children()) Traverse(child->sceneObject(), pixel, rect, state, layer);
}

// --- raycasts ---

bool UISystem::Hits(const Element& e, const Vec2& pixel) const {
  // The handle gives null once the graphic is gone, which can happen between two layouts. The clip
  // test is in target pixels and the rectangle test in the element's local space; both count their
  // edges as inside. The element's alpha plays no part.
  const Graphic* g = e.graphic.get();
  if (!g || !e.raycast || !g->raycastTarget || !IsLive(*g)) return false;
  if (e.clip && !(pixel.x >= e.clipRect.x && pixel.y >= e.clipRect.y && pixel.x <= e.clipRect.x + e.clipRect.width &&
                  pixel.y <= e.clipRect.y + e.clipRect.height))
    return false;
  const Vec2 local = ToLocal(e.pixel, pixel);
  const Rect& r = e.rect;
  if (local.x < r.x || local.y < r.y || local.x > r.x + r.width || local.y > r.y + r.height) return false;
  return g->HitTest(local, r);
}

Graphic* UISystem::Raycast(const Vec2& pixel) const {
  for (auto li = drawOrder_.rbegin(); li != drawOrder_.rend(); ++li) {
    const Layer& l = layers_[*li];
    for (auto e = l.elements.rbegin(); e != l.elements.rend(); ++e)
      if (Hits(*e, pixel)) return e->graphic.get();
  }
  return nullptr;
}

std::vector<Graphic*> UISystem::RaycastAll(const Vec2& pixel) const {
  std::vector<Graphic*> out;
  for (auto li = drawOrder_.rbegin(); li != drawOrder_.rend(); ++li) {
    const Layer& l = layers_[*li];
    for (auto e = l.elements.rbegin(); e != l.elements.rend(); ++e)
      if (Hits(*e, pixel)) out.push_back(e->graphic.get());
  }
  return out;
}

// --- pointer events ---

Component* UISystem::FindHandler(SceneObject* hit, uint32_t bit) const {
  // Climbs from the hit object to the nearest ancestor with an enabled component that takes the
  // event, so a press on a label can reach the control around it. On one object the first matching
  // component wins.
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
    for (const auto& c : t->sceneObject().components()) {
      if (c->IsDestroyed() || !c->enabled()) continue;
      if (PointerHandler* h = AsHandler(c.get()); h && (h->pointerEvents() & bit)) return c.get();
    }
  }
  return nullptr;
}

PointerHandler* UISystem::selected() const { return AsHandler(selected_.get()); }

// The new focus is stored before OnDeselect runs, so a handler that asks for selected() there sees
// the new state. A null handler clears the focus.
void UISystem::SetSelected(PointerHandler* handler) {
  Component* c = dynamic_cast<Component*>(handler);
  if (c == selected_.get()) return;
  PointerHandler* before = selected();
  selected_ = c;
  if (before) before->OnDeselect();
}

void UISystem::BeginFrame() {
  Layout();
  HandlePointer();
}

// Press, movement and release are checked in this order, so a press and release that arrive in the
// same frame still give the full sequence of events.
void UISystem::HandlePointer() {
  const InputState& in = Input::state();
  const Vec2 pos = in.pointerPosition();
  Graphic* hover = Raycast(pos);
  pointerOverUI_ = hover != nullptr;
  SceneObject* hoverObject = hover ? &hover->sceneObject() : nullptr;

  if (in.pointerDown()) {
    press_ = {};
    press_.active = true;
    press_.data.position = press_.data.pressPosition = pos;
    press_.data.pressHit = hoverObject;
    press_.data.currentHit = hoverObject;
    // Each event looks for its own handler, so three different components may serve one press.
    // They are chosen once, and later events go to them wherever the pointer moves.
    press_.down = FindHandler(hoverObject, kPointerDown);
    press_.click = FindHandler(hoverObject, kPointerClick);
    press_.drag = FindHandler(hoverObject, kPointerDrag);
    // A press anywhere but on the focused control takes the focus away.
    if (Component* sel = selected_.get(); sel && !(hoverObject && hoverObject->transform().IsChildOf(&sel->transform())))
      SetSelected(nullptr);
    // Sent after the focus check above, so a control that takes the focus in OnPointerDown does
    // not lose it again at once.
    if (PointerHandler* h = AsHandler(press_.down.get())) h->OnPointerDown(press_.data);
  }
  if (press_.active && (in.pointerHeld() || in.pointerUp())) {
    // The delta has to be computed before the old position is overwritten.
    press_.data.delta = pos - press_.data.position;
    press_.data.position = pos;
    press_.data.currentHit = hoverObject;
    PointerHandler* drag = AsHandler(press_.drag.get());
    // The distance counts from the press, not from the last frame. With a threshold of 10, two
    // moves of 6 to the right start the drag on the second (12 >= 10), and its first OnDrag
    // carries a delta of 6.
    if (!press_.dragging && drag && glm::length(pos - press_.data.pressPosition) >= dragThreshold) {
      press_.dragging = press_.data.dragging = true;
      drag->OnBeginDrag(press_.data);
      drag->OnDrag(press_.data);
      // A drag taken by another handler (a scroll view under a button) cancels the press.
      if (press_.drag.get() != press_.click.get()) {
        if (PointerHandler* down = AsHandler(press_.down.get()); down && press_.down.get() != press_.drag.get())
          down->OnPointerUp(press_.data);
        // The handler has just had its OnPointerUp; resetting the handle keeps the release below
        // from sending a second one. A component that takes both press and drag keeps its handle
        // and gets OnPointerUp at the release.
        if (press_.down.get() != press_.drag.get()) press_.down.Reset();
        press_.click.Reset();
      }
    } else if (press_.dragging && drag && press_.data.delta != Vec2(0)) {
      drag->OnDrag(press_.data);
    }
  }
  if (press_.active && in.pointerUp()) {
    if (PointerHandler* down = AsHandler(press_.down.get())) down->OnPointerUp(press_.data);
    Component* click = press_.click.get();
    if (click && hoverObject && hoverObject->transform().IsChildOf(&click->transform()))
      if (PointerHandler* h = AsHandler(click)) h->OnPointerClick(press_.data);
    if (press_.dragging)
      if (PointerHandler* drag = AsHandler(press_.drag.get())) drag->OnEndDrag(press_.data);
    press_ = {};
  }
}

// --- drawing ---

void UISystem::BuildDrawList() {
  drawList_.Clear();
  const Vec2 screen = screenSize();
  drawList_.width = int(screen.x);
  drawList_.height = int(screen.y);
  const Mat4 overlay = glm::ortho(0.0f, screen.x, 0.0f, screen.y, -1.0f, 1.0f);
  for (size_t li : drawOrder_) {
    const Layer& l = layers_[li];
    UiBatch base;
    if (l.camera) {
      const Rect r = l.camera->pixelRect();
      // Reads right to left: target pixels to the world plane, then to camera space, then to clip
      // space. Vertices can thus be stored in pixels for camera and overlay layers alike.
      base.transform = l.camera->projectionMatrix() * l.camera->worldToCameraMatrix() * PixelToWorld(*l.camera, l.planeDistance);
      base.viewport[0] = int(r.x);
      base.viewport[1] = int(r.y);
      base.viewport[2] = int(r.width);
      base.viewport[3] = int(r.height);
      base.depthTest = true;
    } else {
      base.transform = overlay;
      base.viewport[2] = int(screen.x);
      base.viewport[3] = int(screen.y);
    }
    // Starts false for each layer, so a batch never spans two layers with different transforms or
    // viewports.
    bool open = false;  // a batch of this layer is open
    for (const Element& e : l.elements) {
      Graphic* g = e.graphic.get();
      if (!g || !IsLive(*g)) continue;
      Color c = g->color * g->tint();
      c.a *= e.alpha;
      mesh_.Clear();
      g->BuildMesh(mesh_, e.rect, c);
      if (mesh_.indices.empty()) continue;
      if (e.clip && (e.clipRect.width <= 0 || e.clipRect.height <= 0)) continue;
      const Texture* tex = g->mainTexture();
      int clipRect[4] = {0, 0, 0, 0};
      if (e.clip) {
        // Rounds outwards so that partly covered pixels stay visible: x = 10.4 with width 20.2
        // ends at 30.6, giving left 10, right 31 and width 21.
        clipRect[0] = int(std::floor(e.clipRect.x));
        clipRect[1] = int(std::floor(e.clipRect.y));
        clipRect[2] = int(std::ceil(e.clipRect.x + e.clipRect.width)) - clipRect[0];
        clipRect[3] = int(std::ceil(e.clipRect.y + e.clipRect.height)) - clipRect[1];
      }
      UiBatch* batch = open ? &drawList_.batches.back() : nullptr;
      const bool sameClip = batch && batch->clip == e.clip &&
                            (!e.clip || std::equal(clipRect, clipRect + 4, batch->clipRect));
      // A graphic without a texture fits any batch, and a batch without one takes the first that
      // comes. Textures A, none, A, B need two batches. Only the latest batch is considered, which
      // keeps the draw order.
      const bool textureFits = batch && (!tex || !batch->texture || batch->texture == tex);
      if (!batch || !sameClip || !textureFits) {
        UiBatch b = base;
        b.firstIndex = uint32_t(drawList_.indices.size());
        b.clip = e.clip;
        std::copy(clipRect, clipRect + 4, b.clipRect);
        drawList_.batches.push_back(b);
        batch = &drawList_.batches.back();
        open = true;
      }
      // An untextured graphic must not clear the texture that earlier graphics in the batch use.
      if (tex) batch->texture = tex;
      // Mesh indices count from the mesh's own first vertex. With 8 vertices already in the list,
      // 0, 1, 2 become 8, 9, 10.
      const uint32_t first = uint32_t(drawList_.vertices.size());
      for (UiVertex v : mesh_.vertices) {
        v.position = Vec2(e.pixel * Vec4(v.position, 0, 1));
        drawList_.vertices.push_back(v);
      }
      for (uint32_t i : mesh_.indices) drawList_.indices.push_back(first + i);
      batch->indexCount += uint32_t(mesh_.indices.size());
    }
  }
  stats_.batches = int(drawList_.batches.size());
  stats_.vertices = int(drawList_.vertices.size());
}

// Layout resets the stats and BuildDrawList fills in the batch and vertex counts, so this order
// matters. Without a render system the draw list is still built, just not sent.
void UISystem::Render() {
  Layout();
  BuildDrawList();
  if (RenderSystem* r = engine_.GetSystem<RenderSystem>()) r->backend().DrawUi(drawList_);
}

bool IsPointerOverUI() {
  Engine* e = Engine::CurrentOrNull();
  UISystem* ui = e ? e->GetSystem<UISystem>() : nullptr;
  return ui && ui->IsPointerOverUI();
}

}  // namespace engine
