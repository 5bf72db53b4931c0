/*
 * Measures a level's aim windows and turns its solution into a commented input script or into JSON
 * and back. The shots, their weapons and their windows are separate lists joined by position, and
 * the last two may be shorter than the first, so the writers check each index. Figures worked out
 * from the windows are written to the JSON for its readers, but LevelSolutionFromJson skips them,
 * since the restored windows give them again.
 */
#include "app/solver/level_solution.h"

#include "app/solver/level_host.h"

#include <fmt/format.h>

#include <algorithm>

namespace trickshot::solver {

// Both end frames count, hence the + 1: frames 100 to 129 are 30 frames, or 0.5 s at 60 frames a
// second. The cast keeps the division from dropping the fraction.
double ShotWindow::seconds() const { return double(frameTo - frameFrom + 1) / LevelHost::kFrameRate; }

// Empty when no window was measured, which callers must tell apart from a window of zero degrees.
std::optional<float> LevelSolution::NarrowestDegrees() const {
  std::optional<float> narrowest;
  for (const ShotWindow& w : windows)
    if (!narrowest || w.degrees() < *narrowest) narrowest = w.degrees();
  return narrowest;
}

// Windows that are not timed are skipped, so this can be empty while NarrowestDegrees has a value.
std::optional<double> LevelSolution::NarrowestSeconds() const {
  std::optional<double> narrowest;
  for (const ShotWindow& w : windows)
    if (w.timed && (!narrowest || w.seconds() < *narrowest)) narrowest = w.seconds();
  return narrowest;
}

std::string LevelSolution::Script() const {
  std::string text = fmt::format("# {}: won with {} shot{} (three stars at {}), found by trickshot --solve\n", level,
                                 shots.size(), shots.size() == 1 ? "" : "s", threeStars);
  for (size_t i = 0; i < shots.size(); ++i) {
    std::string note = fmt::format("# shot {}: {}", i + 1,
                                   i < shotWeapons.size() ? std::string(BulletTypeName(shotWeapons[i])) : "");
    if (i < windows.size()) {
      const ShotWindow& w = windows[i];
      note += fmt::format(", wins from yaw {:.2f} to {:.2f} ({:.2f} degrees)", w.yawFrom, w.yawTo, w.degrees());
      // With lateOpen the last frame is not a real end, so frames 100 to 129 read "to 129 or later
      // (at least 0.50 s)".
      if (w.timed)
        note += fmt::format(", aimed from frame {} to {}{} ({}{:.2f} s)", w.frameFrom, w.frameTo, w.lateOpen ? " or later" : "",
                            w.lateOpen ? "at least " : "", w.seconds());
      if (w.thrown) note += fmt::format(", dragged {:.2f} to {:.2f}", w.distanceFrom, w.distanceTo);
    }
    text += note + "\n" + shots[i].Script();
  }
  return text;
}

namespace {

nlohmann::json WeaponNames(const std::vector<BulletType>& weapons) {
  nlohmann::json names = nlohmann::json::array();
  for (BulletType t : weapons) names.push_back(std::string(BulletTypeName(t)));
  return names;
}

// Finds each name by trying the enum values from 0 up to Katana, so a weapon numbered after Katana
// would be written by WeaponNames but not read back. A name that matches nothing is dropped, and
// the weapons after it move up one place.
std::vector<BulletType> WeaponsFromNames(const nlohmann::json& names) {
  std::vector<BulletType> out;
  for (const nlohmann::json& n : names)
    for (int t = 0; t <= int(BulletType::Katana); ++t)
      if (n.get<std::string>() == BulletTypeName(BulletType(t))) out.push_back(BulletType(t));
  return out;
}

}  // namespace

nlohmann::json ToJson(const LevelSolution& s) {
  nlohmann::json shots = nlohmann::json::array();
  for (size_t i = 0; i < s.shots.size(); ++i) {
    const Shot& shot = s.shots[i];
    nlohmann::json j = {{"yaw", shot.yaw}, {"distance", shot.distance}, {"frame", shot.frame}};
    // For readers of the JSON only: loading takes the weapons from the top-level "shotWeapons"
    // list.
    if (i < s.shotWeapons.size()) j["weapon"] = std::string(BulletTypeName(s.shotWeapons[i]));
    if (i < s.windows.size()) {
      const ShotWindow& w = s.windows[i];
      j["window"] = {{"yawFrom", w.yawFrom}, {"yawTo", w.yawTo}, {"degrees", w.degrees()}};
      // The "time" and "distance" objects stand in for the timed and thrown flags: loading sets
      // each flag when it finds the object.
      if (w.timed)
        j["window"]["time"] = {
            {"frameFrom", w.frameFrom}, {"frameTo", w.frameTo}, {"seconds", w.seconds()}, {"lateOpen", w.lateOpen}};
      if (w.thrown) j["window"]["distance"] = {{"from", w.distanceFrom}, {"to", w.distanceTo}};
    }
    shots.push_back(j);
  }
  // A missing measurement becomes null, so it cannot be mistaken for zero.
  auto optional = [](const auto& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  return {{"index", s.index},
          {"level", s.level},
          {"shotsAllowed", s.shotsAllowed},
          {"threeStars", s.threeStars},
          {"weapons", WeaponNames(s.weapons)},
          {"searchedShots", s.searchedShots},
          {"fewestShots", s.won() ? nlohmann::json(s.fewestShots()) : nlohmann::json(nullptr)},
          {"narrowestWindowDegrees", optional(s.NarrowestDegrees())},
          {"narrowestWindowSeconds", optional(s.NarrowestSeconds())},
          {"threeStarsReachable", s.threeStarsReachable()},
          {"verified", s.verified},
          {"shots", shots},
          {"shotWeapons", WeaponNames(s.shotWeapons)},
          {"trials", s.trials},
          {"failedTrials", s.failedTrials},
          {"seconds", s.seconds},
          {"error", s.error}};
}

// A missing key falls back to its default, but a key holding the wrong type, null included, makes
// value() throw.
LevelSolution LevelSolutionFromJson(const nlohmann::json& j) {
  LevelSolution s;
  s.index = j.value("index", 0);
  s.level = j.value("level", "");
  s.shotsAllowed = j.value("shotsAllowed", 0);
  s.threeStars = j.value("threeStars", 0);
  s.weapons = WeaponsFromNames(j.value("weapons", nlohmann::json::array()));
  s.shotWeapons = WeaponsFromNames(j.value("shotWeapons", nlohmann::json::array()));
  s.searchedShots = j.value("searchedShots", 0);
  s.verified = j.value("verified", false);
  // The default's type decides the type read: a plain 0 would read the count as an int.
  s.trials = j.value("trials", int64_t(0));
  s.failedTrials = j.value("failedTrials", int64_t(0));
  s.seconds = j.value("seconds", 0.0);
  s.error = j.value("error", "");
  for (const nlohmann::json& shot : j.value("shots", nlohmann::json::array())) {
    // Filled by position, so the order must match the fields of Shot: yaw, distance, frame.
    s.shots.push_back({shot.value("yaw", 0.0f), shot.value("distance", Shot::kDefaultDistance),
                       shot.value("frame", int64_t(0))});
    if (shot.contains("window")) {
      const nlohmann::json& w = shot["window"];
      ShotWindow window;
      window.yawFrom = w.value("yawFrom", 0.0f);
      window.yawTo = w.value("yawTo", 0.0f);
      if (w.contains("time")) {
        window.timed = true;
        window.frameFrom = w["time"].value("frameFrom", int64_t(0));
        window.frameTo = w["time"].value("frameTo", int64_t(0));
        window.lateOpen = w["time"].value("lateOpen", false);
      }
      if (w.contains("distance")) {
        window.thrown = true;
        window.distanceFrom = w["distance"].value("from", 0.0f);
        window.distanceTo = w["distance"].value("to", 0.0f);
      }
      // Added only for shots that have a window, so positions match as long as the shots without
      // one come last, as ToJson writes them: with 3 shots and 2 windows, the first two shots get
      // them back.
      s.windows.push_back(window);
    }
  }
  return s;
}

}  // namespace trickshot::solver
