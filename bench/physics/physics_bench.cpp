// Our physics against raw Bullet doing the same work: the same scene, built in raw Bullet, in our
// world layer and in our component layer, stepped with the same settings. Regimes: a pile of
// boxes and capsules falling into a pit (awake), the same pile settled and asleep (resting);
// sizes 10, 100 and 1000 bodies; and all-hits ray casts over the resting pile. Each episode
// builds a fresh scene, runs its untimed lead-in, then times its steps in thread CPU time. The
// three builds run one after another inside each round, in a rotating order, and the ratio of
// each round is taken between runs of that round; the median over rounds is printed with the
// spread. Every episode prints its contact count and state hash: equal numbers mean equal work.
// Every build adds its bodies to Bullet in the order the component layer's first sync does (that
// order decides Bullet's pair order), and every build starts from the poses and collider frames the
// component layer works out of its transforms (rounded in the last bit): the three then do the same
// work, and a row whose contacts or hash differ from raw Bullet's is marked.
// The level regime replays a shipped level's scene, taken from the game (level_scene.h): its bodies
// and colliders as our world holds them once the level has loaded, stepped while the solution's
// shots are replayed as impulses on what their rays meet first.
//
//   bench_physics [--rounds N] [--sizes 10,100,1000] [--regime awake|resting|rays|level] [--level NAME]
//                 [--scale K]
// --scale multiplies the timed steps at rest and the ray batches (to profile them); --level names
// the level of the level regime (default L48, the level with the most bodies).
#include "bench/physics/bench_scenes.h"
#include "bench/physics/level_scene.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace bench;
using engine::BodyKind;

constexpr Layer kLayers[] = {Layer::RawBullet, Layer::World, Layer::Components};
constexpr int kLayerCount = 3;
constexpr int kAwakeSteps = 150;    // 3 s from the drop: falling, landing, piling up
constexpr int kRestingSteps = 200;  // 4 s of a pile that sleeps
constexpr int kSettleLimit = 600;   // steps a resting episode waits for its pile to sleep (untimed)
constexpr int kRayBatches = 20;     // batches of 64 rays per ray episode
constexpr float kRayLength = 16.0f;
constexpr float kShotImpulse = 2.0f;  // N s a level's shot gives the dynamic body it meets
constexpr float kAfterLastShot = 3.0f;  // s a level's replay runs after its last shot

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Regime {
  std::string name;
  int size = 0;
  SceneDesc scene;
  bool settle = false;  // step until every body sleeps before timing
  bool rays = false;    // time ray casts instead of steps
  int timed = 0;        // timed steps, or ray batches
};

std::vector<std::pair<Vec3, Vec3>> Rays() {
  std::vector<std::pair<Vec3, Vec3>> rays;
  for (int i = 0; i < 64; ++i) {
    const float a = float(i) / 64.0f * 6.2831853f;
    rays.push_back({Vec3(8 * std::cos(a), 0.3f + float(i % 4) * 0.4f, 8 * std::sin(a)),
                    Vec3(-std::cos(a), 0, -std::sin(a))});
  }
  return rays;
}

EpisodeResult RunEpisode(Layer layer, const Regime& r) {
  std::unique_ptr<BenchWorld> world = Build(layer, r.scene);
  int step = 0;


  world->Step(step++);  // the first step makes every body in our layers: not part of the timing
  if (r.settle)
    while (world->AwakeCount() > 0 && step < kSettleLimit) world->Step(step++);
  EpisodeResult out;
  if (r.rays) {
    static const std::vector<std::pair<Vec3, Vec3>> rays = Rays();
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < r.timed; ++i) out.points += world->CastRays(rays, kRayLength);
    out.cpuSeconds = ThreadCpuSeconds() - start;
  } else {
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < r.timed; ++i) {
      world->Step(step++);
      world->CountContacts(out.pairs, out.points);
    }
    out.cpuSeconds = ThreadCpuSeconds() - start;
  }
  out.shotsHit = world->shotsHit;
  out.awake = world->AwakeCount();
  out.hash = StateHash(world->Poses(), out.awake);
  return out;
}

// The pile's poses once it has settled, from our world layer (the same in every build).
std::vector<Pose> SettledPoses(const SceneDesc& pile) {
  std::unique_ptr<BenchWorld> world = Build(Layer::World, pile);
  int step = 0;
  world->Step(step++);
  while (world->AwakeCount() > 0 && step < 3000) world->Step(step++);
  return world->Poses();
}

std::vector<int> ParseSizes(const char* text) {
  std::vector<int> sizes;
  for (const char* p = text; *p;) {
    sizes.push_back(std::atoi(p));
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  int rounds = 7;
  std::vector<int> sizes = {10, 100, 1000};
  std::string only;
  std::string levelName = "L48";
  int scale = 1;  // times the timed steps and batches (for profiling)
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) sizes = ParseSizes(argv[++i]);
    else if (!std::strcmp(argv[i], "--regime") && i + 1 < argc) only = argv[++i];
    else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) scale = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--level") && i + 1 < argc) levelName = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench_physics [--rounds N] [--sizes 10,100,1000] [--regime awake|resting|rays|level] "
                           "[--level NAME] [--scale K]\n");
      return 2;
    }
  }

  std::vector<Regime> regimes;
  std::string levelNote;
  auto wanted = [&](const std::string& name) { return only.empty() || name.find(only) != std::string::npos; };
  for (int n : sizes) {
    if (!wanted("awake pile") && !wanted("resting pile") && !wanted("rays at rest")) break;
    const SceneDesc pile = WithComponentFrames(Pile(n));
    regimes.push_back({"awake pile", n, pile, false, false, kAwakeSteps});
    if (!wanted("resting pile") && !wanted("rays at rest")) continue;  // settling a pile takes a while
    const SceneDesc resting = WithComponentFrames(RestingPile(pile, SettledPoses(pile)));
    regimes.push_back({"resting pile", n, resting, true, false, kRestingSteps * scale});
    regimes.push_back({"rays at rest", n, resting, true, true, kRayBatches * scale});
  }
  if (!only.empty())
    std::erase_if(regimes, [&](const Regime& r) { return r.name.find(only) == std::string::npos; });
  if (only.empty() || only == "level") {
    const LevelScene level = TakeLevelScene(levelName, kShotImpulse);
    if (!level.error.empty()) {
      std::fprintf(stderr, "bench_physics: level %s: %s\n", levelName.c_str(), level.error.c_str());
      return 1;
    }
    int lastShot = 0;
    for (const Shot& s : level.scene.shots) lastShot = std::max(lastShot, s.step);
    const int steps = lastShot + int(kAfterLastShot / level.scene.settings.fixedStep);
    int kinds[3] = {0, 0, 0}, shapes[5] = {0, 0, 0, 0, 0}, compounds = 0;
    for (const SceneBody& b : level.scene.bodies) {
      ++kinds[int(b.kind)];
      compounds += b.colliders.size() > 1;
      for (const auto& c : b.colliders) ++shapes[int(c.first.kind)];
    }
    const LevelLeftOut& l = level.leftOut;
    levelNote = "Level " + levelName + ": " + std::to_string(level.scene.bodies.size()) + " bodies (" +
                std::to_string(kinds[int(BodyKind::Dynamic)]) + " dynamic, " + std::to_string(kinds[int(BodyKind::Kinematic)]) +
                " kinematic, " + std::to_string(kinds[int(BodyKind::Static)]) + " static; " + std::to_string(compounds) +
                " compound), colliders: " + std::to_string(shapes[0]) + " boxes, " + std::to_string(shapes[1]) + " spheres, " +
                std::to_string(shapes[2]) + " capsules, " + std::to_string(shapes[3]) + " convex meshes, " +
                std::to_string(shapes[4]) + " triangle meshes; " + std::to_string(level.scene.shots.size()) +
                " shots replayed as impulses of " + std::to_string(kShotImpulse).substr(0, 3) + " N s, " +
                std::to_string(level.scene.joints.size()) + " joints, " + std::to_string(level.scene.releases.size()) +
                " bodies let go (ragdolls), " +
                std::to_string(steps) + " steps of " + std::to_string(level.scene.settings.fixedStep).substr(0, 6) +
                " s.\nLeft out: " + std::to_string(l.triggers) + " trigger colliders, " + std::to_string(l.joints) +
                " joints, " + std::to_string(l.frozenBodies) + " bodies' frozen axes, " + std::to_string(l.continuousBodies) +
                " bodies' continuous collision, " + std::to_string(l.mixedSurfaces) +
                " second surfaces of a body; kinematic bodies stay where the level loaded them until let go.\n";
    regimes.push_back({"level " + levelName, int(level.scene.bodies.size()), WithComponentFrames(level.scene), false,
                       false, steps});
  }

  // seconds[regime][layer][round]; results of the first round, and whether later rounds matched.
  std::vector<std::vector<std::vector<double>>> seconds(regimes.size(), std::vector<std::vector<double>>(kLayerCount));
  std::vector<std::vector<EpisodeResult>> first(regimes.size(), std::vector<EpisodeResult>(kLayerCount));
  std::vector<std::vector<bool>> repeatable(regimes.size(), std::vector<bool>(kLayerCount, true));
  for (const Regime& r : regimes) RunEpisode(Layer::World, r);  // warm-up: caches, allocator, page faults
  for (int round = 0; round < rounds; ++round) {
    for (size_t ri = 0; ri < regimes.size(); ++ri) {
      for (int k = 0; k < kLayerCount; ++k) {
        const int li = (k + round) % kLayerCount;  // rotating order: no build always runs first
        const EpisodeResult e = RunEpisode(kLayers[li], regimes[ri]);
        seconds[ri][size_t(li)].push_back(e.cpuSeconds);
        if (round == 0) first[ri][size_t(li)] = e;
        else if (e.hash != first[ri][size_t(li)].hash || e.pairs != first[ri][size_t(li)].pairs ||
                 e.points != first[ri][size_t(li)].points || e.shotsHit != first[ri][size_t(li)].shotsHit)
          repeatable[ri][size_t(li)] = false;
      }
    }
  }

  std::printf("Physics: ours against raw Bullet on the same work. Thread CPU time, %d interleaved rounds;\n"
              "ratio = median over rounds of (ours / raw Bullet) within a round, [min..max] over rounds.\n"
              "Steps: %d awake from the drop, %d at rest after the pile sleeps; rays: %d batches of 64 all-hits rays.\n\n",
              rounds, kAwakeSteps, kRestingSteps, kRayBatches);
  if (!levelNote.empty()) std::printf("%s\n", levelNote.c_str());
  std::printf("%-14s %5s  %-12s %11s  %-22s %10s %10s %18s %6s\n", "regime", "size", "build", "us/unit", "ratio to raw",
              "pairs", "points", "state hash", "awake");
  bool allEqual = true;
  for (size_t ri = 0; ri < regimes.size(); ++ri) {
    const Regime& r = regimes[ri];
    const double perUnit = 1.0 / double(r.timed);
    for (int li = 0; li < kLayerCount; ++li) {
      const EpisodeResult& e = first[ri][size_t(li)];
      char ratio[64] = "";
      if (li > 0) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round)
          ratios.push_back(seconds[ri][size_t(li)][size_t(round)] / seconds[ri][0][size_t(round)]);
        std::snprintf(ratio, sizeof ratio, "%.3f [%.3f..%.3f]", Median(ratios),
                      *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
      }
      const EpisodeResult& raw = first[ri][0];
      const bool same = e.pairs == raw.pairs && e.points == raw.points && e.hash == raw.hash && e.shotsHit == raw.shotsHit;
      char note[96] = "";
      if (!same) {
        const double dp = raw.points ? 100.0 * (double(e.points) - double(raw.points)) / double(raw.points) : 0.0;
        std::snprintf(note, sizeof note, "  OTHER PATH: points %+.2f%%", dp);
        allEqual = false;
      }
      if (!repeatable[ri][size_t(li)]) allEqual = false;
      char shots[48] = "";
      if (!r.scene.shots.empty()) std::snprintf(shots, sizeof shots, "  shots met: %d", e.shotsHit);
      std::printf("%-14s %5d  %-12s %11.2f  %-22s %10llu %10llu %18llx %6d%s%s%s\n", li == 0 ? r.name.c_str() : "", r.size,
                  LayerName(kLayers[li]), Median(seconds[ri][size_t(li)]) * perUnit * 1e6, ratio,
                  (unsigned long long)e.pairs, (unsigned long long)e.points, (unsigned long long)e.hash, e.awake, shots, note,
                  repeatable[ri][size_t(li)] ? "" : "  NOT REPEATABLE");
    }
  }
  std::printf("\n%s\n", allEqual ? "Every build did raw Bullet's work exactly (equal contacts, shots met and state hashes), and\n"
                                   "every build repeated its own results in every round."
                                 : "Some builds did NOT do the same work or did not repeat (see the marked rows).");
  std::printf("(us/unit: microseconds per step, or per batch of 64 rays; for rays the points column is the hit count)\n");
  return 0;
}
