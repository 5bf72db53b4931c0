/*
 * Converts between world, viewport and screen space for one camera and keeps the camera registered
 * with the render system while it is enabled. Screen conversions go through viewport space, using
 * the camera's pixel rectangle, and rays are built from two viewport points at different depths.
 * Matrices and rectangles are computed anew on each call from the public fields, the transform and
 * the target size, so nothing has to be refreshed after a change.
 */
#include "engine/render/camera.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/render_system.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

// Unregistering here keeps the render system from holding a pointer to a destroyed camera. A null
// registeredWith_ means there is nothing to undo.
Camera::~Camera() {
  if (registeredWith_) registeredWith_->Unregister(*this);
}

void Camera::OnEnable() {
  if (RenderSystem* rs = RenderSystem::For(sceneObject().scene())) rs->Register(*this);
}

void Camera::OnDisable() {
  if (registeredWith_) registeredWith_->Unregister(*this);
}

// Scales the 0..1 rect by the target: on 540x1170, a rect of {0, 0.5, 1, 0.5} gives {0, 585, 540,
// 585}, the upper half.
Rect Camera::pixelRect() const {
  const Vec2 s = targetSize_;
  return {rect.x * s.x, rect.y * s.y, rect.width * s.x, rect.height * s.y};
}

float Camera::aspect() const {
  const Rect r = pixelRect();
  // An empty rectangle yields 1, which keeps a division by zero out of the projection.
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
  // Camera-to-world without scale, inverted; then Z flipped so the camera looks down GL's -Z.
  const Transform& t = transform();
  Mat4 camToWorld = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  Mat4 flip = glm::scale(Mat4(1), Vec3(1, 1, -1));
  return flip * glm::inverse(camToWorld);
}

Mat4 Camera::projectionMatrix() const {
  if (orthographic) {
    // The size is half the height: 5 with an aspect of 0.5 spans -5..5 vertically and -2.5..2.5
    // horizontally.
    const float h = orthographicSize, w = orthographicSize * aspect();
    return glm::orthoRH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspectiveRH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec4 eye = worldToCameraMatrix() * Vec4(world, 1);
  const Vec4 clip = projectionMatrix() * eye;
  // For a perspective view clip.w is the distance in front of the camera, so it reaches 0 in the
  // camera's own plane; the tiny substitute keeps the division finite.
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  // Clip coordinates of -1..1 become 0..1. Eye space looks down -Z, so negating eye.z gives a
  // positive depth for points in front.
  return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -eye.z};
}

// Undoes the perspective by scaling the offset from the centre with the depth. With a 60 degree
// view, aspect 1 and z = 10, the viewport point (1, 0.5) lies 0.577 * 10 = 5.77 units right of the
// axis.
Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float z = viewport.z;
  // A point in our left-handed camera space (+Z forward), then to the world.
  const Vec3 local((viewport.x * 2 - 1) * tanHalf * aspect() * z, (viewport.y * 2 - 1) * tanHalf * z, z);
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& screen) const {
  const Rect r = pixelRect();
  // A rectangle without width or height maps to 0 on that axis instead of dividing by zero.
  return {r.width > 0 ? (screen.x - r.x) / r.width : 0, r.height > 0 ? (screen.y - r.y) / r.height : 0, screen.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& viewport) const {
  const Rect r = pixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

// The two points share viewport x and y and lie one unit apart in depth, so their difference
// points along the line of sight.
Ray Camera::ViewportPointToRay(const Vec3& viewport) const {
  const Vec3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  const Vec3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1});
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

Camera* Camera::main() {
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return nullptr;
  // With a render system its choice is final, even if null; the scene is searched only when there
  // is none.
  if (RenderSystem* rs = engine->GetSystem<RenderSystem>()) return rs->mainCamera();
  for (Camera* c : engine->scene().FindObjectsOfType<Camera>())
    if (c->enabled() && c->sceneObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::Reflect(FieldVisitor& v) {
  v.Field("fieldOfView", fieldOfView);
  v.Field("orthographic", orthographic);
  v.Field("orthographicSize", orthographicSize);
  v.Field("nearClipPlane", nearClipPlane);
  v.Field("farClipPlane", farClipPlane);
  // The mask travels as an int and the rect as a Vec4, and both are copied back so that a visitor
  // that writes values reaches the members. A full mask passes as -1 and returns as 0xffffffff.
  int mask = int(cullingMask);
  v.Field("cullingMask", mask);
  cullingMask = uint32_t(mask);
  v.Field("depth", depth);
  v.Field("clearFlags", clearFlags);
  v.Field("backgroundColor", backgroundColor);
  Vec4 r{rect.x, rect.y, rect.width, rect.height};
  v.Field("rect", r);
  rect = {r.x, r.y, r.z, r.w};
}

}  // namespace engine
