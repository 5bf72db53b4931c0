/*
 * Turns shots into scripted-input text: a shot is rounded to the script's precision before it is
 * printed, and a plan is its shots' texts joined in the order given.
 */
#include "app/solver/shot_plan.h"

#include <fmt/format.h>

#include <cmath>

namespace trickshot::solver {

AimKind AimKindOf(BulletType type) {
  switch (type) {
    case BulletType::Grenade: return AimKind::Thrown;
    case BulletType::Katana: return AimKind::Melee;
    default: return AimKind::Straight;  // pistol, shotgun, rocket launcher and any newer gun
  }
}

float NormalizedYaw(float yaw) {
  // fmod keeps the sign and stays within one turn, so a single correction is enough: 270 becomes
  // -90, and -180 becomes 180.
  float y = std::fmod(yaw, 360.0f);
  if (y <= -180) y += 360;
  if (y > 180) y -= 360;
  return y;
}

Shot Shot::Rounded() const {
  Shot s = *this;
  s.yaw = float(std::round(double(NormalizedYaw(yaw)) * 1000.0) / 1000.0);
  s.distance = float(std::round(double(distance) * 100.0) / 100.0);
  // A drag of 0.004 rounds to 0 and is raised to 0.01 here, so the script's distance stays above
  // zero.
  if (s.distance < 0.01f) s.distance = 0.01f;
  return s;
}

std::string Shot::Script() const {
  const Shot s = Rounded();
  return fmt::format("at {}f\naim {:.3f} {:.2f}\nwait {}f\nfire\n", s.frame, s.yaw, s.distance, kHoldFrames);
}

std::string PlanScript(const std::vector<Shot>& shots) {
  std::string text;
  for (const Shot& s : shots) text += s.Script();
  return text;
}

}  // namespace trickshot::solver
