/*
 * Replays a plan of earlier shots on the host, waits until the player can fire again, then gathers
 * the aims worth trying for the next shot, either at one moment or at a series of firing times.
 * How long it waits and looks depends on whether timing matters and how long the walkers' routes
 * last. The outcome travels as JSON, since the solver scouts in worker processes and reads back
 * their text.
 */
#include "app/solver/scout.h"

#include "app/solver/level_host.h"
#include "src/characters/character.h"
#include "src/game/game_controller.h"
#include "src/objects/base_object.h"

#include <algorithm>
#include <cmath>

namespace trickshot::solver {

namespace {

// Written as a bare array, so the order of the five values must match AimFromJson.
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
    slots.push_back({{"frame", s.frame}, {"aims", aims}});
  }
  return {{"ok", r.ok},
          {"why", r.why},
          {"weapon", int(r.weapon)},
          {"shotsLeft", r.shotsLeft},
          {"timeMatters", r.timeMatters},
          {"fingerprint", r.fingerprint},
          {"slots", slots}};
}

// Absent top-level keys fall back to defaults, so a result without "ok" reads as a failed scout. A
// slot must have its "aims", or at() throws.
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
    for (const nlohmann::json& a : s.at("aims")) slot.aims.push_back(AimFromJson(a));
    r.slots.push_back(std::move(slot));
  }
  return r;
}

// The longest single route in frames, rounded up, or 0 when no character has two waypoints. With
// three stops, each idling 1 s and walking 2 s, a loop takes 9 s; there and back takes 5 + 6 + 1 =
// 12 s.
int64_t RouteCycleFrames(const LevelHost& host) {
  double longest = 0;
  for (BaseObject* prop : host.Props()) {
    const Character* c = prop->GetComponent<Character>();
    if (!c || c->waypoints.size() < 2) continue;
    const size_t n = c->waypoints.size();
    double cycle = 0;
    for (size_t i = 0; i < n; ++i) {
      const Waypoint& w = c->waypoints[i];
      if (c->waypointMode == Character::WaypointMode::Loop) {
        cycle += w.idleDuration + w.walkToNextDuration;
      } else {  // there and back: inner stops twice, each segment both ways
        const bool end = i == 0 || i + 1 == n;
        cycle += w.idleDuration * (end ? 1 : 2) + (i + 1 < n ? 2 * w.walkToNextDuration : 0);
      }
    }
    longest = std::max(longest, cycle);
  }
  return int64_t(std::ceil(longest * LevelHost::kFrameRate));
}

// Runs the host forward and leaves it there, so each call needs a host that can still play the
// plan from its start.
ScoutResult Scout(LevelHost& host, const std::vector<Shot>& plan, const ScoutSettings& settings) {
  ScoutResult r;
  if (std::string error; !host.Play(PlanScript(plan), error)) {
    r.why = error;
    return r;
  }
  // Counted from the last shot's frame, so a long plan gets the same wait as a short one.
  const int64_t limit = (plan.empty() ? 0 : plan.back().frame) + settings.waitLimitFrames;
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
  r.timeMatters = host.TimeMatters();
  if (!r.timeMatters || RouteCycleFrames(host) == 0) {
    // Nothing walks: the shot goes once the last one has done all it will (bounded, since a body
    // may roll on for a long time; firing time matters then after all).
    const int64_t restLimit = host.frame() + int64_t(settings.restHorizonSeconds * LevelHost::kFrameRate);
    while (!host.AtRest() && !host.Decided() && host.frame() < restLimit) host.RunFrame();
    if (host.Decided()) {
      r.why = "the level was decided before the shot";
      return r;
    }
    r.timeMatters = host.TimeMatters();
  }
  if (!host.CanAimNow()) {
    r.why = "the player could not fire again";
    return r;
  }
  r.ok = true;
  r.weapon = host.controller()->CurrentBulletType();
  r.shotsLeft = host.ShotsLeft();
  // Taken after any settling, just before the aims: the solver drops trials that end with this
  // same fingerprint as having changed nothing.
  r.fingerprint = host.Fingerprint();
  if (!r.timeMatters) {
    r.slots.push_back({host.frame(), AimScan::Candidates(host, settings.aims)});
    return r;
  }
  const int64_t cycle = RouteCycleFrames(host);
  // Looking beyond one full route would mostly repeat walker positions, so a 9 s cycle with a 4 s
  // horizon gives 4 s, and a 2 s cycle gives 2 s.
  const float seconds = cycle > 0 ? std::min(settings.horizonSeconds, float(cycle) / LevelHost::kFrameRate)
                                  : settings.restHorizonSeconds;
  const int64_t last = host.frame() + int64_t(seconds * LevelHost::kFrameRate);
  for (int64_t frame = host.frame(); frame <= last; frame += settings.timeStepFrames) {
    while (host.frame() < frame && !host.Decided()) host.RunFrame();
    // Slots already gathered are kept, and r.ok stays true.
    if (host.Decided() || !host.CanAimNow()) break;
    r.slots.push_back({frame, AimScan::Candidates(host, settings.aims)});
  }
  return r;
}

}  // namespace trickshot::solver
