// TrailRenderer: a ribbon behind a moving object. Every frame the object's position is added
// (when it moved at least minVertexDistance) and points older than `time` seconds drop off.
// Along the trail, 0 is the head (the object) and 1 the oldest point, for colour and width.
#pragma once

#include "engine/anim/gradient.h"
#include "engine/render/renderer.h"

#include <deque>

namespace engine {

class TrailRenderer : public Renderer {
  TRICKSHOT_TYPE(TrailRenderer)
 public:
  TrailRenderer();
  void OnEnable() override;

  float time = 0.5f;              // seconds a point lives
  float minVertexDistance = 0.1f;  // world units between stored points
  float startWidth = 0.1f;         // at the head
  float endWidth = 0.0f;           // at the tail
  float widthMultiplier = 1;
  bool emitting = true;            // false: no new points (the old ones still age out)
  Gradient colorGradient;

  // Drops every point.
  void Clear();
  // Stored points plus the live head when emitting.
  int positionCount() const;
  // Point `index` from the oldest (0) to the newest; the origin when out of range.
  Vec3 GetPosition(int index) const;

  Bounds worldBounds() const override;
  bool HasGeometry() const override;
  void BuildGeometry(DynamicGeometry& out, const ViewInfo& view) const override;
  void Reflect(FieldVisitor& v) override;

 protected:
  void Advance(float deltaTime, float unscaledDeltaTime) override;

 private:
  struct Point {
    Vec3 position;
    float age;
  };
  bool HasHead() const { return emitting && time > 0; }
  std::deque<Point> points_;  // oldest first
  Vec3 head_{0};
  mutable std::vector<Vec3> scratch_;
  mutable std::vector<float> ageScratch_;
};

}  // namespace engine
