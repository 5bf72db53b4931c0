/*
 * Steers the camera once per physics step in three stages: it builds a frame around the targets,
 * eases position and size towards it, then blends the active view locks over the result. The locks
 * live in lockedViews; the two LockView methods fill it through AddLock, and FixedUpdate ages the
 * entries and removes the finished ones. Size means orthographic size, which is half the visible
 * height. EnsureComponents has to run before the first step, because it supplies the limits and
 * damping from the settings.
 */
#include "src/camera/camera_follow.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/game/game_settings.h"

#include <algorithm>

namespace trickshot {

using engine::Vec2;

// Weight follows a ramp, a plateau and a ramp down. With fade-in 0.5, duration 2 and fade-out 1,
// it is 0.5 at 0.25 s, 1 from 0.5 s, 0.75 at 2.75 s, and the lock ends at 3.5 s. Negative fades
// count as 0; a negative fade-in is AddLock's sign to snap.
bool CameraFollow::LockedView::Update(float dt) {
  time += dt;
  const float fadeIn = std::max(fadeInDuration, 0.0f);
  const float fadeOut = std::max(fadeOutDuration, 0.0f);
  if (fadeIn > 0 && time < fadeIn) weight = time / fadeIn;
  else if (time < fadeIn + duration) weight = 1;
  else if (fadeOut > 0 && time < fadeIn + duration + fadeOut) weight = 1 - (time - fadeIn - duration) / fadeOut;
  else weight = 0;
  return time < fadeIn + duration + fadeOut;
}

// Falls back to the stored position when the lock is not bound or its target is gone.
Vec2 CameraFollow::LockedView::Position() const {
  if (boundToTarget)
    if (engine::Rigidbody2D* t = target.get()) return t->position();
  return position;
}

// Components already set are kept, but limits and damping are overwritten on every call.
void CameraFollow::EnsureComponents() {
  if (!cam) cam = GetComponent<engine::Camera>();
  if (!rb2d) rb2d = GetComponent<engine::Rigidbody2D>();
  const CameraFocusSettings& s = GameSettings::CameraFocus();
  orthoLimits = {s.cameraMinOrtho, s.cameraMaxOrtho};
  followDampX = s.cameraDampX;
  followDampY = s.cameraDampY;
  orthoDamp = s.cameraDampOrtho;
}

float CameraFollow::Aspect() const { return cam ? cam->aspect() : 9.0f / 16.0f; }

void CameraFollow::FixedUpdate() {
  const float aspect = Aspect();
  Vec2 position = rb2d ? rb2d->position() : Vec2(transform().position());
  float ortho = cam ? cam->orthographicSize : orthoLimits.y;

  if (engine::Rigidbody2D* t = target.get()) {
    const Vec2 p = t->position();
    float left = p.x - targetRadius, right = p.x + targetRadius;
    float bottom = p.y - targetRadius, top = p.y + targetRadius;
    // Alternative targets stretch the frame only vertically and get no radius; the width is
    // derived from the height below.
    for (auto& alt : altTargets)
      if (engine::Rigidbody2D* a = alt.get()) {
        top = std::max(top, a->position().y);
        bottom = std::min(bottom, a->position().y);
      }
    // With targetArea.y 0.8 and both size limits 15, the two bounds are 24, so the frame is
    // exactly 24 high, and 24 / 0.8 = 30 gives size 15.
    const float maxHeight = targetArea.y * orthoLimits.y * 2;
    if (top - bottom > maxHeight) bottom = top - maxHeight;  // cut from below
    const float minHeight = 2 * orthoLimits.x * targetArea.y;
    if (top - bottom < minHeight) top = bottom + minHeight;  // grown upwards
    float width = right - left, height = top - bottom;
    // Gives the frame the shape that matches the screen once both margins are added. For height
    // 24, area 0.8 by 0.8 and aspect 9/16 the width becomes 13.5; with margins that is 16.875 by
    // 30, again 9/16. A frame that is too wide gets a negative value and shrinks.
    const float widen = (height * targetArea.x * aspect / targetArea.y - width) / 2;
    left -= widen;
    width += 2 * widen;
    // Grow the frame so the targets fill targetArea of the screen, shifted by `center`.
    const float extraWidth = (1 - targetArea.x) / targetArea.x * width;
    left -= extraWidth * (center.x + 0.5f);
    width += extraWidth;
    const float extraHeight = (1 - targetArea.y) / targetArea.y * height;
    // The sign is opposite to the x axis: a larger center.x moves the targets right on the screen,
    // a larger center.y moves them down.
    bottom -= extraHeight * (0.5f - center.y);
    height += extraHeight;
    if (bottom + height > ceilingHeight) bottom = ceilingHeight - height;
    if (left < 0) left = 0;
    currentScreenArea = {left, bottom, width, height};
    const Vec2 areaCentre{left + width / 2, bottom + height / 2};
    // Damping is the share of the distance left after one step: at 0.2, a gap of 10 becomes 2,
    // then 0.4. It is applied per step, not per second.
    position.x += (areaCentre.x - position.x) * (1 - followDampX);
    position.y += (areaCentre.y - position.y) * (1 - followDampY);
    ortho += (height / 2 - ortho) * (1 - orthoDamp);
    // Needs the size eased just above, so that the left edge of the view stays at or right of x =
    // 0.
    position.x = std::max(position.x, ortho * aspect);
  } else {
    // Without a target the camera holds its place and size; locks on a position go on.
    std::erase_if(lockedViews, [](const LockedView& v) { return v.boundToTarget; });
  }

  bool anyUnlocked = false;
  for (LockedView& view : lockedViews)
    if (!view.Update(engine::Time::fixedDeltaTime())) anyUnlocked = true;
  // The condition repeats the end test of LockedView::Update; the two must change together.
  if (anyUnlocked)
    std::erase_if(lockedViews, [](const LockedView& v) { return v.time >= std::max(v.fadeInDuration, 0.0f) + v.duration + std::max(v.fadeOutDuration, 0.0f); });
  GetBlendedPosAndOrtho(position, ortho);

  if (engine::Rigidbody2D* body = rb2d.get()) body->MovePosition(position + shakeOffset);
  else transform().SetPosition({position.x + shakeOffset.x, position.y + shakeOffset.y, transform().position().z});
  if (cam) cam->orthographicSize = ortho;
}

void CameraFollow::GetBlendedPosAndOrtho(Vec2& position, float& ortho) const {
  // Lower priorities first, so the highest priority has the last word.
  std::vector<const LockedView*> order;
  for (const LockedView& v : lockedViews) order.push_back(&v);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->priority < b->priority; });
  // Each lock pulls from the result of those before it: from x = 0, a lock at 10 with weight 1
  // gives 10, then a higher one at 20 with weight 0.5 gives 15. Equal priorities keep the order of
  // the list.
  for (const LockedView* v : order) {
    position += (v->Position() - position) * v->weight;
    ortho += (v->ortho - ortho) * v->weight;
  }
}

void CameraFollow::AddLock(LockedView view) {
  if (view.fadeInDuration < 0) {  // snap at once
    view.weight = 1;
    const Vec2 p = view.Position();
    // The body is moved as well as the transform because FixedUpdate starts from the body's
    // position when there is one.
    if (engine::Rigidbody2D* body = rb2d.get()) body->SetPosition(p);
    transform().SetPosition({p.x, p.y, -10});
    if (cam) cam->orthographicSize = view.ortho;
  }
  lockedViews.push_back(view);
  std::stable_sort(lockedViews.begin(), lockedViews.end(),
                   [](const LockedView& a, const LockedView& b) { return a.priority < b.priority; });
}

void CameraFollow::LockViewOnTarget(float ortho, float duration, float fadeInDuration, float fadeOutDuration,
                                    int priority) {
  LockedView view;
  // The lock keeps the target of this moment; giving the camera another target later does not
  // redirect it.
  view.target = target;
  view.boundToTarget = true;
  view.ortho = ortho;
  view.duration = duration;
  view.fadeInDuration = fadeInDuration;
  view.fadeOutDuration = fadeOutDuration;
  view.priority = priority;
  AddLock(view);
}

void CameraFollow::LockViewAtPosition(const Vec2& position, float ortho, float duration, float fadeInDuration,
                                      float fadeOutDuration, int priority) {
  LockedView view;
  view.position = position;
  view.ortho = ortho;
  view.duration = duration;
  view.fadeInDuration = fadeInDuration;
  view.fadeOutDuration = fadeOutDuration;
  view.priority = priority;
  AddLock(view);
}

void CameraFollow::Reflect(engine::FieldVisitor& v) {
  v.Field("target", target);
  v.Field("altTargets", altTargets);
  v.Field("targetRadius", targetRadius);
  v.Field("center", center);
  v.Field("targetArea", targetArea);
  v.Field("showGUI", showGUI);
  v.Field("ceilingHeight", ceilingHeight);
}

}  // namespace trickshot
