/*
 * Turns the registered cameras, lights and renderers into a frame plan of draw items, and hands it
 * to the backend. Render advances the renderers, picks the light, appends the shadow casters'
 * items, then appends and sorts a block of items per camera. Cameras marked drawOverUI wait in a
 * scratch list until EndFrame, which builds them a second plan with the same code. Passes refer to
 * their items by first index and count, so items already appended must not move. Registered
 * components point back to their system through registeredWith_, and both sides have to change
 * together.
 */
#include "engine/render/render_system.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine {

namespace {

// Insertion sort by depth: stable, in place (no allocation), and there are only a few cameras.
void SortByDepth(std::vector<Camera*>& cameras) {
  // The strict comparison leaves cameras of equal depth in registration order.
  for (size_t i = 1; i < cameras.size(); ++i)
    for (size_t j = i; j > 0 && cameras[j]->depth < cameras[j - 1]->depth; --j) std::swap(cameras[j], cameras[j - 1]);
}

// Frustum planes (a, b, c, d with inside >= 0) from a GL view-projection matrix.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    // GLM matrices are indexed by column, so after transposing, t[i] is row i. The clip test -w <=
    // x gives row 3 + row 0 >= 0, and the other planes follow the same pattern.
    const Mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
  }
  bool Intersects(const Bounds& b) const {
    for (const Vec4& p : planes) {
      const Vec3 n(p);
      // The box's reach along the plane normal. Planes are not normalized, but both sides of the
      // test scale alike. With normal (1,0,0), w 5 and extent 1, a centre at x = -7 gives -2 < -1
      // and is culled, while x = -5.5 gives -0.5 and is kept.
      const float r = glm::dot(glm::abs(n), b.extents);
      if (glm::dot(n, b.center) + p.w < -r) return false;
    }
    // A box beyond a frustum corner can still pass; that costs a draw but loses nothing visible.
    return true;
  }
};

// From the high bits down: queue, shader, material, mesh, so draws sharing state end up next to
// each other. The shader id has 8 bits before it would reach the queue. Material and mesh bits are
// truncated, and a collision affects just the order.
uint64_t OpaqueKey(int queue, const Material& m, uint64_t meshId) {
  const uint64_t material = (reinterpret_cast<uintptr_t>(&m) >> 4) & 0xFFFFF;
  return (uint64_t(std::clamp(queue, 0, 0xFFFF)) << 48) | (uint64_t(m.shader().id) << 40) | (material << 20) |
         (meshId & 0xFFFFF);
}

uint64_t TransparentKey(int queue, int sortingOrder, float distance) {
  // The offset makes negative orders sort first: -1 becomes 32767 and 0 becomes 32768.
  const uint64_t order = uint64_t(std::clamp(sortingOrder + 0x8000, 0, 0xFFFF));
  // Inverted so that farther items get smaller keys and draw first, as blending needs: 5 units
  // subtracts 5000, 2 units subtracts 2000. The 4.0e9 limit fits in 32 bits, so the subtraction
  // cannot wrap.
  const uint64_t far = 0xFFFFFFFFull - uint64_t(std::clamp(distance * 1000.0f, 0.0f, 4.0e9f));
  return (uint64_t(std::clamp(queue, 0, 0xFFFF)) << 48) | (order << 32) | far;
}

template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  // Erasing keeps the remaining order, which mainCamera() and activeLight() depend on. An absent
  // item is ignored.
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

bool Visible(const Component& c) { return c.enabled() && c.sceneObject().activeInHierarchy(); }

}  // namespace

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
  // backend_ is thus never null, and Render and EndFrame use it unchecked.
  if (!backend_) backend_ = std::make_unique<NullRenderBackend>();
}

RenderSystem::~RenderSystem() {
  // Components may outlive the system; without this their destructors would call Unregister on a
  // dead object.
  for (Renderer* r : renderers_) r->registeredWith_ = nullptr;
  for (Camera* c : cameras_) c->registeredWith_ = nullptr;
  for (Light* l : lights_) l->registeredWith_ = nullptr;
}

RenderSystem* RenderSystem::For(const Scene& scene) {
  Engine* engine = scene.engine() ? scene.engine() : Engine::CurrentOrNull();
  return engine ? engine->GetSystem<RenderSystem>() : nullptr;
}

void RenderSystem::SetTargetSize(int width, int height) {
  // At least one pixel per side keeps aspect ratios free of division by zero.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  for (Camera* c : cameras_) c->SetTargetSize(targetSize());
}

void RenderSystem::Register(Renderer& r) {
  if (r.registeredWith_ == this) return;
  // A renderer belongs to one system at a time, since it has room for a single registryIndex_.
  if (r.registeredWith_) r.registeredWith_->Unregister(r);
  r.registeredWith_ = this;
  r.registryIndex_ = int(renderers_.size());
  renderers_.push_back(&r);
}

void RenderSystem::Unregister(Renderer& r) {
  if (r.registeredWith_ != this) return;
  // Swap-remove: registration order does not matter, draws are sorted.
  const int i = r.registryIndex_;
  // Removing index 1 from A, B, C, D gives A, D, C, with D's index updated to 1. When r is itself
  // the last entry these lines write to r, so its index must be reset afterwards.
  renderers_[size_t(i)] = renderers_.back();
  renderers_[size_t(i)]->registryIndex_ = i;
  renderers_.pop_back();
  r.registeredWith_ = nullptr;
  r.registryIndex_ = -1;
}

void RenderSystem::Register(Camera& c) {
  if (c.registeredWith_ == this) return;
  if (c.registeredWith_) c.registeredWith_->Unregister(c);
  c.registeredWith_ = this;
  // A new camera gets the size here because SetTargetSize reaches just the cameras already
  // registered.
  c.SetTargetSize(targetSize());
  cameras_.push_back(&c);
}

void RenderSystem::Unregister(Camera& c) {
  if (c.registeredWith_ != this) return;
  RemoveFrom(cameras_, &c);
  RemoveFrom(overUIScratch_, &c);  // a camera gone between the frame's two passes is not drawn
  c.registeredWith_ = nullptr;
}

void RenderSystem::Register(Light& l) {
  if (l.registeredWith_ == this) return;
  if (l.registeredWith_) l.registeredWith_->Unregister(l);
  l.registeredWith_ = this;
  lights_.push_back(&l);
}

void RenderSystem::Unregister(Light& l) {
  if (l.registeredWith_ != this) return;
  RemoveFrom(lights_, &l);
  l.registeredWith_ = nullptr;
}

Camera* RenderSystem::mainCamera() const {
  // The earliest registered match wins, so disabling and re-enabling a camera can change the
  // result.
  for (Camera* c : cameras_)
    if (Visible(*c) && c->sceneObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

Light* RenderSystem::activeLight() const {
  for (Light* l : lights_)
    if (Visible(*l)) return l;
  return nullptr;
}

void RenderSystem::AdvanceRenderers() {
  // A stop callback may deactivate or destroy renderers: walk a checked snapshot.
  advanceScratch_.clear();
  for (Renderer* r : renderers_) advanceScratch_.emplace_back(r);
  const float dt = Time::deltaTime(), udt = Time::unscaledDeltaTime();
  // The handle catches renderers destroyed during the walk and the registeredWith_ test those that
  // were unregistered. Ones added meanwhile first advance next frame.
  for (const Handle<Renderer>& h : advanceScratch_)
    if (Renderer* r = h.get(); r && r->registeredWith_ == this) r->Advance(dt, udt);
}

void RenderSystem::Render() {
  plan_.Clear();
  stats_ = {};
  plan_.width = width_;
  plan_.height = height_;
  // Comes before any bounds are read, so culling and shadow fitting see this frame's trails and
  // particles.
  AdvanceRenderers();
  if (!planning) {
    // Otherwise EndFrame would draw cameras left from an earlier planned frame.
    overUIScratch_.clear();
    return;
  }

  if (Light* light = activeLight()) {
    const Transform& t = light->transform();
    plan_.light.present = true;
    plan_.light.direction = glm::normalize(t.forward());
    plan_.light.color = light->color;
    plan_.light.intensity = light->intensity;
    // Runs before the cameras so the casters form one unbroken range at the front of the items.
    if (shadowQuality == ShadowQuality::Hard && light->shadows) BuildShadow(*light);
  }
  plan_.light.ambientSky = ambientSky;
  plan_.light.ambientGround = ambientGround;

  cameraScratch_.clear();
  overUIScratch_.clear();
  for (Camera* c : cameras_)
    if (Visible(*c)) (c->drawOverUI ? overUIScratch_ : cameraScratch_).push_back(c);
  SortByDepth(cameraScratch_);
  SortByDepth(overUIScratch_);
  for (Camera* c : cameraScratch_) BuildCamera(*c);

  stats_.cameras = int(plan_.cameras.size());
  stats_.dynamicVertices = int(plan_.dynamicVertices.size());
  backend_->Execute(plan_);
}

void RenderSystem::EndFrame() {
  overUIPlan_.Clear();
  if (overUIScratch_.empty()) return;
  // Built into the main plan's storage so BuildCamera stays one function; the main plan is kept.
  std::swap(plan_, overUIPlan_);
  plan_.width = width_;
  plan_.height = height_;
  // After the swap overUIPlan_ holds the main plan. Its light is copied but its shadow settings
  // are not.
  plan_.light = overUIPlan_.light;
  for (Camera* c : overUIScratch_)
    if (Visible(*c)) BuildCamera(*c);
  backend_->Execute(plan_);
  // Puts the main plan back for lastPlan() and leaves this one for lastOverUIPlan().
  std::swap(plan_, overUIPlan_);
  overUIScratch_.clear();
}

void RenderSystem::BuildShadow(const Light& light) {
  // Fit an orthographic box around every caster's bounds, seen along the light.
  const Vec3 dir = glm::normalize(light.transform().forward());
  // lookAt breaks down when up is parallel to the view direction, so a light within about 8
  // degrees of vertical uses Z instead.
  const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Bounds all;
  bool any = false;
  const uint32_t first = uint32_t(plan_.items.size());
  for (Renderer* r : renderers_) {
    // Casters are not culled by camera, because one out of view can still throw a shadow into it.
    if (!Visible(*r) || r->shadowCasting == ShadowCasting::Off) continue;
    const Mesh* mesh = r->drawnMesh();
    // Renderers without a mesh, such as trails and particles, cast no shadow.
    if (!mesh || !r->HasGeometry()) continue;
    const Bounds b = r->worldBounds();
    if (!any) {
      all = b;
      any = true;
    } else {
      all.Encapsulate(b);
    }
    DrawItem item;
    item.mesh = mesh;
    item.material = r->sharedMaterial().get();
    item.model = r->transform().localToWorldMatrix();
    plan_.items.push_back(item);
  }
  if (!any) return;
  // Half the box's diagonal plus 1 puts the eye outside the box from any direction: extents
  // (3,0,4) give 6.
  const float radius = glm::length(all.extents) + 1.0f;
  const Mat4 view = glm::lookAtRH(all.center - dir * radius, all.center, up);
  Vec3 lo(1e30f), hi(-1e30f);
  for (int i = 0; i < 8; ++i) {
    // The low three bits of i choose the signs: 5 gives (+,-,+).
    const Vec3 corner = all.center + all.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    const Vec3 v = Vec3(view * Vec4(corner, 1));
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  // Receivers lie beyond the casters: extend the far side well past them.
  const float nearDist = std::max(0.01f, -hi.z - 1.0f), farDist = -lo.z + 100.0f;
  // View space looks down -z, so hi.z is the nearest corner: z from -4 to -8 gives near 3 and far
  // 108.
  const Mat4 proj = glm::orthoRH_NO(lo.x - 0.5f, hi.x + 0.5f, lo.y - 0.5f, hi.y + 0.5f, nearDist, farDist);
  plan_.shadow.enabled = true;
  plan_.shadow.size = std::clamp(shadowMapSize, 256, 8192);
  plan_.shadow.viewProjection = proj * view;
  plan_.shadow.strength = std::clamp(light.shadowStrength, 0.0f, 1.0f);
  // A bias of 0.04 over a depth range of 100 becomes 0.0008.
  plan_.shadow.bias = shadowBias / (farDist - nearDist) * 2.0f;  // NDC depth spans 2
  plan_.shadow.firstItem = first;
  plan_.shadow.itemCount = uint32_t(plan_.items.size()) - first;
  stats_.shadowCasters = int(plan_.shadow.itemCount);
}

void RenderSystem::BuildCamera(Camera& camera) {
  camera.SetTargetSize(targetSize());
  CameraPass pass;
  pass.view = camera.worldToCameraMatrix();
  pass.projection = camera.projectionMatrix();
  const Transform& ct = camera.transform();
  pass.position = ct.position();
  const Rect r = camera.pixelRect();
  pass.viewport[0] = int(r.x);
  pass.viewport[1] = int(r.y);
  pass.viewport[2] = int(r.width);
  pass.viewport[3] = int(r.height);
  pass.clearColor = camera.clearFlags == CameraClear::SolidColor;
  pass.clearDepth = camera.clearFlags != CameraClear::Nothing;
  pass.background = camera.backgroundColor;
  pass.firstItem = uint32_t(plan_.items.size());

  // Projection times view gives planes in world space, matching worldBounds().
  const Frustum frustum(pass.projection * pass.view);
  const ViewInfo view{pass.position, ct.forward(), ct.right(), ct.up()};
  // Holds references to the plan's vectors, so what renderers append lands directly in the plan.
  DynamicGeometry geometry{plan_.dynamicVertices, plan_.dynamicIndices};

  // Walks the live registry, so nothing called in this loop may register or unregister a renderer.
  for (Renderer* rd : renderers_) {
    if (!Visible(*rd) || rd->shadowCasting == ShadowCasting::ShadowsOnly) continue;
    // Layer 3 tests mask bit 8; layers must stay within 0 to 31 for the shift to be valid.
    if (!(camera.cullingMask & (1u << uint32_t(rd->sceneObject().layer())))) continue;
    if (!rd->HasGeometry()) continue;
    const Bounds bounds = rd->worldBounds();
    if (!frustum.Intersects(bounds)) {
      ++stats_.culled;
      continue;
    }
    const float distance = glm::length(bounds.center - pass.position);
    if (const Mesh* mesh = rd->drawnMesh()) {
      // Every material slot draws the whole mesh (a second slot is an overlay such as an outline).
      for (const MaterialPtr& m : rd->sharedMaterials()) {
        if (!m) continue;
        DrawItem item;
        item.mesh = mesh;
        item.material = m.get();
        item.model = rd->transform().localToWorldMatrix();
        item.receiveShadows = rd->receiveShadows;
        const int queue = m->renderQueue();
        item.sortKey = queue >= render_queue::kFirstTransparent ? TransparentKey(queue, rd->sortingOrder, distance)
                                                                 : OpaqueKey(queue, *m, mesh->id());
        plan_.items.push_back(item);
      }
    } else {
      const Material* m = rd->sharedMaterial().get();
      if (!m) continue;
      // The growth of the index list during BuildGeometry defines this item's range. The model
      // matrix stays at its default because the vertices are already in world space.
      const uint32_t firstIndex = uint32_t(plan_.dynamicIndices.size());
      rd->BuildGeometry(geometry, view);
      const uint32_t count = uint32_t(plan_.dynamicIndices.size()) - firstIndex;
      if (count == 0) continue;
      DrawItem item;
      item.firstIndex = firstIndex;
      item.indexCount = count;
      item.material = m;
      item.receiveShadows = false;
      const int queue = m->renderQueue();
      item.sortKey = queue >= render_queue::kFirstTransparent ? TransparentKey(queue, rd->sortingOrder, distance)
                                                               : OpaqueKey(queue, *m, 0);
      plan_.items.push_back(item);
    }
  }
  pass.itemCount = uint32_t(plan_.items.size()) - pass.firstItem;
  // Sorts this camera's items alone, leaving the shadow range and earlier passes intact. Items
  // with equal keys have no guaranteed order.
  std::sort(plan_.items.begin() + pass.firstItem, plan_.items.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.sortKey < b.sortKey; });
  stats_.drawItems += int(pass.itemCount);
  plan_.cameras.push_back(pass);
}

void SetShadowQuality(ShadowQuality quality) {
  if (Engine* e = Engine::CurrentOrNull())
    if (RenderSystem* rs = e->GetSystem<RenderSystem>()) rs->shadowQuality = quality;
}

ShadowQuality GetShadowQuality() {
  if (Engine* e = Engine::CurrentOrNull())
    if (RenderSystem* rs = e->GetSystem<RenderSystem>()) return rs->shadowQuality;
  // Without an engine or render system the answer is Off, whatever was set before.
  return ShadowQuality::Off;
}

}  // namespace engine
