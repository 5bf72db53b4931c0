/*
 * Keeps a queue of past positions with their ages and turns it into a camera-dependent ribbon.
 * Advance ages and drops points, then samples the object's position as the live head, storing it
 * once it is far enough from the newest point. Between stored points the head still counts as an
 * extra end point, so the ribbon reaches the object.
 */
#include "engine/render/trail_renderer.h"

#include "engine/core/transform.h"
#include "engine/render/line_renderer.h"

namespace engine {

TrailRenderer::TrailRenderer() { shadowCasting = ShadowCasting::Off; }

void TrailRenderer::OnEnable() {
  Renderer::OnEnable();
  head_ = transform().position();
}

void TrailRenderer::Clear() {
  points_.clear();
  head_ = transform().position();
}

int TrailRenderer::positionCount() const {
  // The head equals the newest point right after being stored; this comparison keeps it from
  // counting twice.
  const bool head = HasHead() && !points_.empty() && points_.back().position != head_;
  return int(points_.size()) + (head ? 1 : 0);
}

Vec3 TrailRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vec3(0);
  if (size_t(index) < points_.size()) return points_[size_t(index)].position;
  return head_;
}

void TrailRenderer::Advance(float deltaTime, float) {
  // Ageing runs before the new point is added, so that point starts at age 0.
  for (Point& p : points_) p.age += deltaTime;
  while (!points_.empty() && points_.front().age >= time) points_.pop_front();
  head_ = transform().position();
  if (!HasHead()) return;
  if (points_.empty() || glm::length(head_ - points_.back().position) >= minVertexDistance)
    points_.push_back({head_, 0});
}

bool TrailRenderer::HasGeometry() const { return positionCount() >= 2 && !sharedMaterials().empty(); }

Bounds TrailRenderer::worldBounds() const {
  Bounds b{head_, Vec3(0)};
  for (const Point& p : points_) b.Encapsulate(p.position);
  // Pads by half the widest width: widths 0.1 and 0 with multiplier 1 add 0.05 per side.
  b.extents += Vec3(std::max(startWidth, endWidth) * widthMultiplier * 0.5f);
  return b;
}

void TrailRenderer::BuildGeometry(DynamicGeometry& out, const ViewInfo& view) const {
  // Newest first, so the ribbon's 0 is the head.
  scratch_.clear();
  // Parallel to scratch_: the callbacks below use one index for both.
  ageScratch_.clear();
  if (HasHead() && (points_.empty() || points_.back().position != head_)) {
    scratch_.push_back(head_);
    ageScratch_.push_back(0);
  }
  for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
    scratch_.push_back(it->position);
    ageScratch_.push_back(it->age);
  }
  const float life = time > 0 ? time : 1;
  BuildRibbon(
      scratch_, out, view, false,
      [&](size_t i, float) { return math::Lerp(startWidth, endWidth, ageScratch_[i] / life) * widthMultiplier; },
      [&](size_t i, float) { return colorGradient.Evaluate(ageScratch_[i] / life); });
}

void TrailRenderer::Reflect(FieldVisitor& v) {
  Renderer::Reflect(v);
  v.Field("time", time);
  v.Field("minVertexDistance", minVertexDistance);
  v.Field("startWidth", startWidth);
  v.Field("endWidth", endWidth);
  v.Field("widthMultiplier", widthMultiplier);
  v.Field("emitting", emitting);
  v.Field("colorGradient", colorGradient);
}

}  // namespace engine
