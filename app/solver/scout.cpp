#include "app/solver/scout.h"

#include "app/solver/level_host.h"
#include "src/characters/character.h"
#include "src/game/game_controller.h"
#include "src/objects/base_object.h"
#include "src/player/player_controller.h"

#include <algorithm>
#include <cmath>

namespace trickshot::solver {

namespace {

nlohmann::json ToJson(const AimCandidate& a) {
  return {a.yaw, a.distance, a.from, a.to, a.promising};
}

AimCandidate AimFromJson(const nlohmann::json& j) {
  return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>(), j.at(4).get<bool>()};
}

}  // namespace

nlohmann::json ToJson(const ScoutResult& r) {
  nlohmann::json slots = nlohmann::json::array();
  for (const ScoutResult::Slot& s : r.slots) {
    nlohmann::json aims = nlohmann::json::array();
    for (const AimCandidate& a : s.aims) aims.push_back(ToJson(a));
    slots.push_back({{"frame", s.frame}, {"hold", s.hold}, {"aims", aims}});
  }
  return {{"ok", r.ok},
          {"why", r.why},
          {"weapon", int(r.weapon)},
          {"shotsLeft", r.shotsLeft},
          {"timeMatters", r.timeMatters},
          {"fingerprint", r.fingerprint},
          {"slots", slots}};
}

ScoutResult ScoutResultFromJson(const nlohmann::json& j) {
  ScoutResult r;
  r.ok = j.value("ok", false);
  r.why = j.value("why", "");
  r.weapon = BulletType(j.value("weapon", 0));
  r.shotsLeft = j.value("shotsLeft", 0);
  r.timeMatters = j.value("timeMatters", false);
  r.fingerprint = j.value("fingerprint", "");
  for (const nlohmann::json& s : j.value("slots", nlohmann::json::array())) {
    ScoutResult::Slot slot;
    slot.frame = s.value("frame", int64_t(0));
    slot.hold = s.value("hold", int64_t(Shot::kHoldFrames));
    for (const nlohmann::json& a : s.at("aims")) slot.aims.push_back(AimFromJson(a));
    r.slots.push_back(std::move(slot));
  }
  return r;
}

namespace {

// Nothing is ever in the katana's reach: one swing at once, which at least passes on to the next
// weapon.
ScoutResult::Slot SwingAtOnce(int64_t frame, float facing) {
  return {frame, Shot::kHoldFrames, {{facing, Shot::kDefaultDistance, facing - 180, facing + 180, true}}};
}

float Facing(const LevelHost& host) {
  const PlayerController* player = host.player();
  return player ? NormalizedYaw(player->transform().eulerAngles().y) : 0.0f;
}

// The katana's row of release times: pressed now and held, released at each time of the row, the
// aims of each release at what comes into reach during its swing.
void MeleeSlots(LevelHost& host, int64_t last, const ScoutSettings& settings, ScoutResult& r) {
  const int64_t press = host.frame();
  const float facing = Facing(host);
  std::string error;
  if (!host.Play(Shot{facing, Shot::kDefaultDistance, press}.Press(), error)) return;
  const int64_t swing = int64_t(std::lround(settings.swingSeconds * LevelHost::kFrameRate));
  // What is in reach on each frame from the first possible release to the last one's swing.
  const int64_t first = press + Shot::kHoldFrames;
  std::vector<std::vector<InReach>> reach;
  while (host.frame() < first && !host.Decided()) host.RunFrame();
  for (int64_t frame = first; frame <= last + swing && !host.Decided(); ++frame) {
    while (host.frame() < frame && !host.Decided()) host.RunFrame();
    reach.push_back(AimScan::MeleeInReach(host));
  }
  bool any = false;
  for (int64_t release = first; release <= last && size_t(release - first) < reach.size();
       release += settings.timeStepFrames) {
    // Each prop at its bearing on the first frame of the swing it is in reach.
    std::vector<InReach> during;
    for (size_t k = size_t(release - first); k < reach.size() && k <= size_t(release - first + swing); ++k)
      for (const InReach& in : reach[k])
        if (std::none_of(during.begin(), during.end(), [&](const InReach& d) { return d.id == in.id; }))
          during.push_back(in);
    ScoutResult::Slot slot{press, release - press, AimScan::MeleeAims(host, during, settings.aims)};
    any = any || !slot.aims.empty();
    r.slots.push_back(std::move(slot));
  }
  if (!any) r.slots = {SwingAtOnce(press, facing)};
}

}  // namespace

ScoutResult Scout(LevelHost& host, const std::vector<Shot>& plan, const ScoutSettings& settings) {
  ScoutResult r;
  if (std::string error; !host.Play(PlanScript(plan), error)) {
    r.why = error;
    return r;
  }
  const int64_t limit = (plan.empty() ? 0 : plan.back().ReleaseFrame()) + settings.waitLimitFrames;
  auto waitFor = [&](auto&& ready) {
    while (!ready()) {
      if (host.Decided() || host.frame() > limit) return false;
      host.RunFrame();
    }
    return true;
  };
  if (!waitFor([&] { return host.ScriptFinished() && host.CanAimNow(); })) {
    r.why = host.Decided() ? "the level was decided before the shot" : "the player could not fire again";
    return r;
  }
  if (host.MotionCycleFrames() == 0) {
    // Nothing repeats: the shot goes once what the last one set moving has done all it will
    // (bounded, since a body may roll on for a long time; firing time matters then after all).
    const int64_t restLimit = host.frame() + int64_t(settings.restHorizonSeconds * LevelHost::kFrameRate);
    while (host.TimeMatters() && !host.Decided() && host.frame() < restLimit) host.RunFrame();
    if (host.Decided()) {
      r.why = "the level was decided before the shot";
      return r;
    }
  }
  r.timeMatters = host.TimeMatters();
  if (!host.CanAimNow()) {
    r.why = "the player could not fire again";
    return r;
  }
  r.ok = true;
  r.weapon = host.controller()->CurrentBulletType();
  r.shotsLeft = host.ShotsLeft();
  r.fingerprint = host.Fingerprint();
  const bool melee = AimKindOf(r.weapon) == AimKind::Melee;
  if (!r.timeMatters) {
    ScoutResult::Slot slot{host.frame(), Shot::kHoldFrames, AimScan::Candidates(host, settings.aims)};
    r.slots.push_back(melee && slot.aims.empty() ? SwingAtOnce(host.frame(), Facing(host)) : std::move(slot));
    return r;
  }
  const int64_t cycle = host.MotionCycleFrames();
  const float seconds = cycle > 0 ? std::min(settings.horizonSeconds, float(cycle) / LevelHost::kFrameRate)
                                  : settings.restHorizonSeconds;
  const int64_t last = host.frame() + int64_t(seconds * LevelHost::kFrameRate);
  if (melee) {
    MeleeSlots(host, last, settings, r);
    return r;
  }
  for (int64_t frame = host.frame(); frame <= last; frame += settings.timeStepFrames) {
    while (host.frame() < frame && !host.Decided()) host.RunFrame();
    if (host.Decided() || !host.CanAimNow()) break;
    r.slots.push_back({frame, Shot::kHoldFrames, AimScan::Candidates(host, settings.aims)});
  }
  return r;
}

}  // namespace trickshot::solver
