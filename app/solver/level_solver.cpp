#include "app/solver/level_solver.h"

#include "app/solver/level_host.h"
#include "app/solver/worker_pool.h"
#include "src/game/game_controller.h"
#include "src/game/level.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace trickshot::solver {

namespace {

// TRICKSHOT_SOLVER_TRACE=1 prints every trial and its outcome, for authoring.
bool Trace() {
  static const bool trace = std::getenv("TRICKSHOT_SOLVER_TRACE") != nullptr;
  return trace;
}

// A plan on one line of the trace: "12.345 2.00 at 36f; ...".
std::string OneLine(const std::vector<Shot>& shots) {
  std::string text;
  for (const Shot& s : shots) {
    const Shot r = s.Rounded();
    text += fmt::format("{:.3f} {:.2f} at {}f; ", r.yaw, r.distance, r.frame);
  }
  return text;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The first offsets tried outward from a winning shot before its window's edges are narrowed
// down, and how far out they go.
constexpr float kFirstYawOffset = 0.05f;  // degrees
constexpr float kMaxYawOffset = 180;
constexpr double kFirstFrameOffset = 3;
constexpr int kMaxLateSeconds = 8;  // a timed shot's window is looked for this far after its aim
constexpr float kFirstDistanceOffset = 0.05f;  // units of drag
constexpr float kMinDistance = 0.05f;
constexpr float kMaxDistanceOffset = 8;

}  // namespace

SolverSettings SolverSettings::Quick(int jobs) {
  SolverSettings s;
  s.jobs = jobs;
  s.windows = false;
  s.stopAtFirstWin = true;
  s.branchesPerPlan = 3;
  s.branchesPerShot = 6;
  s.finePass = false;
  s.scout.aims.yawStep = 0.25f;
  s.scout.aims.moverStep = 1.0f;     // 3 degrees in the (only) coarse pass
  s.scout.timeStepFrames = 10;       // 0.5 s in the coarse pass
  s.scout.horizonSeconds = 4;
  return s;
}

// A plan that does not win yet, with what its shots' scouts said.
struct LevelSolver::Node {
  std::vector<Shot> plan;
  std::vector<bool> timed;          // per shot: firing time mattered
  std::vector<int64_t> earliest;    // per shot: the first frame it could be aimed
  std::vector<BulletType> weapons;  // per shot
  std::vector<float> widths;        // per shot: the span of winning (or like) aims it was picked from
  // For a winning plan: yaws known to lose on either side of its last shot's run of wins (NaN:
  // none), which bound that shot's window.
  std::pair<float, float> lastLosses{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
};

// One trial: `shots` played after `prefix`.
struct LevelSolver::Job {
  std::vector<Shot> prefix;
  std::vector<Shot> shots;
};

LevelSolver::LevelSolver(LevelHost& host, SolverSettings settings) : host_(host), settings_(std::move(settings)) {}

void LevelSolver::Progress(const std::string& line, bool force) {
  const double now = Now();
  if (!settings_.progress || (!force && now - lastProgress_ < 2.0)) return;
  lastProgress_ = now;
  settings_.progress(fmt::format("{}: {} ({:.1f} s)", levelName_, line, now - start_));
}

std::vector<TrialResult> LevelSolver::Evaluate(const std::vector<Job>& jobs, bool stopAtWin) {
  std::vector<TrialResult> results(jobs.size());
  if (jobs.empty()) return results;
  // Trials after the same prefix share a worker, which plays the prefix once.
  std::map<std::string, std::vector<size_t>> byPrefix;
  for (size_t i = 0; i < jobs.size(); ++i) byPrefix[PlanScript(jobs[i].prefix)].push_back(i);
  const size_t chunk = std::clamp<size_t>((jobs.size() + size_t(settings_.jobs) * 3 - 1) / (size_t(settings_.jobs) * 3),
                                          1, 24);
  WorkerPool pool(settings_.jobs, settings_.tokens);
  size_t finished = 0;
  bool won = false;
  for (auto& [key, indices] : byPrefix) {
    for (size_t first = 0; first < indices.size(); first += chunk) {
      std::vector<size_t> mine(indices.begin() + long(first), indices.begin() + long(std::min(first + chunk, indices.size())));
      std::sort(mine.begin(), mine.end(), [&](size_t a, size_t b) { return jobs[a].shots[0].frame < jobs[b].shots[0].frame; });
      const std::vector<Shot> prefix = jobs[mine[0]].prefix;
      pool.Submit(
          [&, mine, prefix] {
            nlohmann::json out = nlohmann::json::array();
            std::string error;
            if (!host_.Play(PlanScript(prefix), error)) return out.dump();
            for (size_t i : mine) {
              while (host_.frame() < jobs[i].shots[0].frame && !host_.Decided()) host_.RunFrame();
              std::string text;
              const bool ok = WorkerPool::RunForked(
                  [&] { return ToJson(PlayTrial(host_, jobs[i].shots, int(prefix.size()), settings_.limits)).dump(); }, text);
              nlohmann::json r = nlohmann::json::parse(text, nullptr, false);
              if (!ok || !r.is_object()) r = ToJson(TrialResult{});  // the trial's process died: failed
              out.push_back({i, r});
              if (stopAtWin && r.value("verdict", "") == "won") break;
            }
            return out.dump();
          },
          [&, mine](bool ok, const std::string& output) {
            const nlohmann::json out = nlohmann::json::parse(output, nullptr, false);
            std::vector<bool> seen(mine.size(), false);
            if (ok && out.is_array())
              for (const nlohmann::json& entry : out) {
                const size_t i = entry.at(0).get<size_t>();
                results[i] = TrialResultFromJson(entry.at(1));
                if (Trace())
                  std::fprintf(stderr, "trial %s| %s -> %s, %d shots, %d targets left, frame %lld%s%s\n",
                               OneLine(jobs[i].prefix).c_str(), OneLine(jobs[i].shots).c_str(),
                               VerdictName(results[i].verdict), results[i].shotsFired, results[i].targetsLeft,
                               (long long)results[i].endFrame, results[i].fingerprint.empty() ? "" : ": ",
                               results[i].fingerprint.c_str());
                ++trials_;
                if (results[i].verdict == TrialResult::Verdict::Failed) ++failed_;
                if (results[i].won()) won = true;
              }
            else
              failed_ += int64_t(mine.size());
            finished += mine.size();
            Progress(fmt::format("{} of {} trials played", finished, jobs.size()));
            if (won && stopAtWin) pool.Cancel();
          });
    }
  }
  pool.Wait();
  return results;
}

std::vector<ScoutResult> LevelSolver::ScoutAll(const std::vector<Node>& nodes, const ScoutSettings& settings) {
  std::vector<ScoutResult> scouts(nodes.size());
  WorkerPool pool(settings_.jobs, settings_.tokens);
  for (size_t i = 0; i < nodes.size(); ++i)
    pool.Submit([&, i] { return ToJson(Scout(host_, nodes[i].plan, settings)).dump(); },
                [&, i](bool ok, const std::string& output) {
                  const nlohmann::json j = nlohmann::json::parse(output, nullptr, false);
                  if (ok && j.is_object()) scouts[i] = ScoutResultFromJson(j);
                  else scouts[i].why = "the scout's process died";
                });
  pool.Wait();
  return scouts;
}

bool LevelSolver::Verify(const std::vector<Shot>& plan, int& shotsFired) {
  const std::vector<TrialResult> r = Evaluate({Job{{}, plan}}, false);
  shotsFired = r[0].shotsFired;
  return r[0].won();
}

// The aims of one pass over a row of plans: what was tried and what came of it.
struct LevelSolver::Pass {
  struct Meta {
    size_t node;
    float width;  // the yaw span this aim stands for
    bool timed;
    int64_t earliest;
    BulletType weapon;
  };
  // Each slot's aims cover the circle in spans, one per aim (an interval sampled several times
  // is split between its samples); spans that meet nothing were not tried and do not win.
  struct Span {
    float from, to;
    long job;  // -1: not tried
  };
  std::vector<Job> jobs;
  std::vector<Meta> meta;
  std::vector<std::vector<Span>> slotSpans;
  std::vector<ScoutResult> scouts;  // per plan
  std::vector<TrialResult> results;
};

void LevelSolver::RunPass(const std::vector<Node>& frontier, const ScoutSettings& scout, std::set<std::string>& tried,
                          Pass& pass, const std::string& what) {
  pass.scouts = ScoutAll(frontier, scout);
  for (size_t n = 0; n < frontier.size(); ++n) {
    const ScoutResult& s = pass.scouts[n];
    if (!s.ok) continue;
    for (const ScoutResult::Slot& slot : s.slots) {
      std::vector<Pass::Span>& spans = pass.slotSpans.emplace_back();
      for (const AimCandidate& aim : slot.aims) {
        float from = aim.from, to = aim.to;
        for (const AimCandidate& other : slot.aims) {
          if (&other == &aim || other.from != aim.from || other.to != aim.to || other.distance != aim.distance) continue;
          const float mid = (other.yaw + aim.yaw) / 2;
          if (other.yaw < aim.yaw) from = std::max(from, mid);
          if (other.yaw > aim.yaw) to = std::min(to, mid);
        }
        long job = -1;
        const Shot shot = Shot{aim.yaw, aim.distance, slot.frame}.Rounded();
        // An aim a coarser pass has tried already keeps its span here, without a second trial.
        const std::string key = PlanScript(frontier[n].plan) + "|" + shot.Script();
        if (aim.promising && tried.insert(key).second) {
          job = long(pass.jobs.size());
          pass.jobs.push_back({frontier[n].plan, {shot}});
          pass.meta.push_back({n, to - from, s.timeMatters, s.slots.front().frame, s.weapon});
        }
        spans.push_back({from, to, job});
      }
    }
  }
  Progress(fmt::format("{}: {} aims to try from {} plan{}", what, pass.jobs.size(), frontier.size(),
                       frontier.size() == 1 ? "" : "s"),
           true);
  pass.results = Evaluate(pass.jobs, settings_.stopAtFirstWin);
}

std::optional<size_t> LevelSolver::WidestWin(Pass& pass, float& bestWidth, std::pair<float, float>& losses) {
  // The widest run of neighbouring winning aims makes the plan that is easiest to play; its aim
  // nearest the run's middle goes into the plan.
  std::optional<size_t> best;
  bestWidth = 0;
  // A yaw known to lose next to a span: the aim tried there, or (not tried: it meets nothing a
  // shot can kill) its middle.
  auto lossIn = [&](const Pass::Span& sp) {
    return sp.job >= 0 ? pass.jobs[size_t(sp.job)].shots[0].yaw : (sp.from + sp.to) / 2;
  };
  for (std::vector<Pass::Span>& spans : pass.slotSpans) {
    std::sort(spans.begin(), spans.end(), [](const Pass::Span& a, const Pass::Span& b) { return a.from < b.from; });
    auto wins = [&](const Pass::Span& sp) { return sp.job >= 0 && pass.results[size_t(sp.job)].won(); };
    for (size_t first = 0; first < spans.size();) {
      if (!wins(spans[first])) {
        ++first;
        continue;
      }
      size_t last = first;
      while (last + 1 < spans.size() && wins(spans[last + 1]) && spans[last + 1].from - spans[last].to < 1e-3f) ++last;
      const float width = spans[last].to - spans[first].from;
      if (!best || width > bestWidth) {
        const float middle = (spans[first].from + spans[last].to) / 2;
        size_t pick = first;
        for (size_t k = first; k <= last; ++k)
          if (spans[k].from <= middle) pick = k;
        best = size_t(spans[pick].job);
        bestWidth = width;
        const float none = std::numeric_limits<float>::quiet_NaN();
        losses = {first > 0 ? lossIn(spans[first - 1]) : none, last + 1 < spans.size() ? lossIn(spans[last + 1]) : none};
      }
      first = last + 1;
    }
  }
  return best;
}

LevelSolution LevelSolver::Solve() {
  start_ = lastProgress_ = Now();
  LevelSolution solution;
  GameController* controller = host_.controller();
  Level* level = controller->GetLevel();
  levelName_ = solution.level = host_.LevelName();
  solution.shotsAllowed = controller->bulletMaxCount();
  solution.threeStars = controller->AmountOfBullets3Stars();
  solution.weapons = level->bulletTypes;
  int depthLimit = settings_.belowThreeStars ? solution.threeStars - 1 : solution.shotsAllowed;
  if (settings_.maxShots > 0) depthLimit = std::min(depthLimit, settings_.maxShots);
  depthLimit = std::min(depthLimit, solution.shotsAllowed);
  solution.searchedShots = std::max(0, depthLimit);

  // Coarse to fine: the first pass tries firing times and aims near walkers on a coarser grid;
  // only when it wins nothing does the fine pass try the rest.
  ScoutSettings coarse = settings_.scout;
  coarse.timeStepFrames = settings_.scout.timeStepFrames * settings_.coarseFactor;
  coarse.aims.moverStep = settings_.scout.aims.moverStep * float(settings_.coarseFactor);
  std::vector<Node> frontier(1);
  Node found;
  bool haveWin = false;
  for (int depth = 1; depth <= depthLimit && !frontier.empty() && !haveWin; ++depth) {
    const std::string what = fmt::format("{} shot{}", depth, depth == 1 ? "" : "s");
    std::set<std::string> tried;
    std::vector<Pass> passes(1);
    RunPass(frontier, coarse, tried, passes.back(), what);
    float bestWidth = 0;
    std::pair<float, float> losses;
    std::optional<size_t> best = WidestWin(passes.back(), bestWidth, losses);
    bool timed = false;
    for (const ScoutResult& s : passes.back().scouts) timed = timed || s.timeMatters;
    if (!best && timed && settings_.coarseFactor > 1 && settings_.finePass) {
      RunPass(frontier, settings_.scout, tried, passes.emplace_back(), what + ", finer");
      best = WidestWin(passes.back(), bestWidth, losses);
    }
    auto extend = [&](const Pass& pass, size_t i) {
      Node next = frontier[pass.meta[i].node];
      next.plan.push_back(pass.jobs[i].shots[0]);
      next.timed.push_back(pass.meta[i].timed);
      next.earliest.push_back(pass.meta[i].earliest);
      next.weapons.push_back(pass.meta[i].weapon);
      next.widths.push_back(pass.meta[i].width);
      return next;
    };
    if (best) {
      found = extend(passes.back(), *best);
      found.widths.back() = bestWidth;
      found.lastLosses = losses;
      haveWin = true;
      break;
    }
    if (depth == depthLimit) break;
    // Outcomes that changed something and lost nothing, most targets down first; one plan each.
    struct Branch {
      const Pass* pass;
      size_t trial;
      int targetsLeft;
      float width;
    };
    std::vector<Branch> next;
    for (size_t n = 0; n < frontier.size(); ++n) {
      std::map<std::string, Branch> classes;
      for (const Pass& pass : passes)
        for (size_t i = 0; i < pass.results.size(); ++i) {
          const TrialResult& r = pass.results[i];
          if (pass.meta[i].node != n || r.verdict != TrialResult::Verdict::Open) continue;
          if (r.fingerprint == pass.scouts[n].fingerprint) continue;  // the shot changed nothing
          const Branch b{&pass, i, r.targetsLeft, pass.meta[i].width};
          auto [it, fresh] = classes.try_emplace(r.fingerprint, b);
          if (!fresh && b.width > it->second.width) it->second = b;
        }
      std::vector<Branch> ranked;
      for (auto& [print, b] : classes) ranked.push_back(b);
      std::sort(ranked.begin(), ranked.end(), [](const Branch& a, const Branch& b) {
        return a.targetsLeft != b.targetsLeft ? a.targetsLeft < b.targetsLeft : a.width > b.width;
      });
      if (int(ranked.size()) > settings_.branchesPerPlan) ranked.resize(size_t(settings_.branchesPerPlan));
      next.insert(next.end(), ranked.begin(), ranked.end());
    }
    std::stable_sort(next.begin(), next.end(), [](const Branch& a, const Branch& b) { return a.targetsLeft < b.targetsLeft; });
    if (int(next.size()) > settings_.branchesPerShot) next.resize(size_t(settings_.branchesPerShot));
    std::vector<Node> deeper;
    for (const Branch& b : next) deeper.push_back(extend(*b.pass, b.trial));
    frontier = std::move(deeper);
  }

  if (haveWin) {
    solution.shots = found.plan;
    solution.shotWeapons = found.weapons;
    if (settings_.windows) MeasureWindows(solution, found.timed, found.earliest, found.widths, found.lastLosses);
    int fired = 0;
    solution.verified = Verify(solution.shots, fired) && fired == int(solution.shots.size());
  }
  solution.trials = trials_;
  solution.failedTrials = failed_;
  solution.seconds = Now() - start_;
  return solution;
}

void LevelSolver::MeasureWindows(LevelSolution& solution, const std::vector<bool>& timed,
                                 const std::vector<int64_t>& earliest, const std::vector<float>& hints,
                                 std::pair<float, float> lastLosses) {
  bool movedAny = false;  // an earlier shot moved to its window's middle: the last shot's bounds are stale
  std::vector<Shot>& plan = solution.shots;
  solution.windows.assign(plan.size(), ShotWindow{});
  for (size_t k = 0; k < plan.size(); ++k) {
    const std::vector<Shot> prefix(plan.begin(), plan.begin() + long(k));
    // Whether the plan still wins with shot k changed by `change(value)`, for each value.
    auto winsWith = [&](const std::vector<double>& values, auto&& change) {
      std::vector<Job> jobs;
      for (double v : values) {
        Job j{prefix, std::vector<Shot>(plan.begin() + long(k), plan.end())};
        change(j.shots[0], v);
        j.shots[0] = j.shots[0].Rounded();
        jobs.push_back(std::move(j));
      }
      const std::vector<TrialResult> r = Evaluate(jobs, false);
      std::vector<bool> won;
      for (const TrialResult& t : r) won.push_back(t.won());
      return won;
    };
    // The offsets from `center` (downwards and upwards) at which the win stops: stepping out from
    // `firstOffset` four times farther each step until a loss, then narrowing the bracket (last
    // win, first loss) to `precision`. The window is the connected run of wins around the centre,
    // so it ends at the first loss: a narrowed edge is checked at a quarter, half and three
    // quarters of the way out, and a loss found there becomes the new first loss. Each round
    // tries three offsets per side, whatever the number of workers, so that a window comes out
    // the same on every machine.
    constexpr int perSide = 3;
    auto edges = [&](double center, double firstOffset, double maxDown, double maxUp, double precision, bool whole,
                     auto&& change, bool lossAtMaxDown = false, bool lossAtMaxUp = false) {
      struct Side {
        double sign, max;
        std::map<double, bool> tried;  // offset -> won
        double next;                   // the next offset stepping out
        double Loss() const {  // the nearest loss, or -1
          for (const auto& [off, won] : tried)
            if (!won) return off;
          return -1;
        }
        double Win() const {  // the farthest win before the nearest loss
          const double loss = Loss();
          double win = 0;
          for (const auto& [off, won] : tried)
            if (won && (loss < 0 || off < loss)) win = off;
          return win;
        }
      } sides[2] = {{-1, maxDown, {}, firstOffset}, {1, maxUp, {}, firstOffset}};
      if (lossAtMaxDown) sides[0].tried[maxDown] = false;
      if (lossAtMaxUp) sides[1].tried[maxUp] = false;
      auto seen = [&](const Side& sd, double off) {
        const auto it = sd.tried.lower_bound(off - precision / 4);
        return it != sd.tried.end() && it->first <= off + precision / 4;
      };
      for (;;) {
        std::vector<std::pair<int, double>> asked;
        for (int side = 0; side < 2; ++side) {
          Side& sd = sides[side];
          if (sd.max <= 0) continue;
          const double loss = sd.Loss(), win = sd.Win();
          std::vector<double> offsets;
          if (loss < 0) {  // stepping out
            for (int p = 0; p < perSide && win < sd.max && sd.next <= sd.max * 4; ++p, sd.next *= 4)
              offsets.push_back(std::min(sd.next, sd.max));
          } else if (loss - win > precision) {  // narrowing
            for (int p = 1; p <= perSide; ++p) offsets.push_back(win + (loss - win) * p / (perSide + 1));
          } else {  // no loss hides nearer in
            for (double f : {0.25, 0.5, 0.75}) offsets.push_back(win * f);
          }
          for (double off : offsets) {
            if (whole) off = std::round(off);
            if (off > 0 && !seen(sd, off)) asked.push_back({side, off});
          }
        }
        if (asked.empty()) break;
        std::vector<double> values;
        for (const auto& [side, off] : asked) values.push_back(center + sides[side].sign * off);
        const std::vector<bool> won = winsWith(values, change);
        for (size_t i = 0; i < asked.size(); ++i) sides[asked[i].first].tried[asked[i].second] = won[i];
      }
      return std::pair<double, double>{sides[0].Win(), sides[1].Win()};
    };

    ShotWindow& w = solution.windows[k];
    Progress(fmt::format("window of shot {}", k + 1), true);
    const Shot shot = plan[k];
    // The first step out: well inside the span of aims the search found winning, when known.
    const double firstYaw = std::max(double(kFirstYawOffset), k < hints.size() ? 0.4 * hints[k] : 0.0);
    // The last shot's window cannot reach past the aims its search saw losing next to its run.
    const bool bounded = k + 1 == plan.size() && !movedAny;
    const double below = bounded && !std::isnan(lastLosses.first) ? double(shot.yaw) - lastLosses.first : -1;
    const double above = bounded && !std::isnan(lastLosses.second) ? double(lastLosses.second) - shot.yaw : -1;
    const auto [down, up] = edges(shot.yaw, firstYaw, below > 0 ? below : kMaxYawOffset, above > 0 ? above : kMaxYawOffset,
                                  settings_.windowPrecision, false, [](Shot& s, double v) { s.yaw = float(v); }, below > 0,
                                  above > 0);
    w.yawFrom = float(shot.yaw - down);
    w.yawTo = float(shot.yaw + up);
    // The middle of the window is the aim a player is likeliest to make: use it if the plan
    // still wins from there.
    Shot middle = shot;
    middle.yaw = float((double(w.yawFrom) + double(w.yawTo)) / 2);
    middle = middle.Rounded();
    if (!(middle == shot)) {
      std::vector<Shot> moved = plan;
      moved[k] = middle;
      int fired = 0;
      if (Verify(moved, fired)) plan[k] = middle;
      movedAny = movedAny || plan[k] == middle;
    }
    if (k < timed.size() && timed[k]) {
      w.timed = true;
      const int64_t frame = plan[k].frame;
      const double before = double(frame - (k < earliest.size() ? earliest[k] : frame));
      const double latest = double(kMaxLateSeconds * LevelHost::kFrameRate);
      const auto [early, late] = edges(double(frame), kFirstFrameOffset, before, latest, 1, true,
                                       [](Shot& s, double v) { s.frame = int64_t(std::llround(v)); });
      w.frameFrom = frame - int64_t(std::llround(early));
      w.frameTo = frame + int64_t(std::llround(late));
      w.lateOpen = late >= latest;
    }
    if (k < solution.shotWeapons.size() && AimKindOf(solution.shotWeapons[k]) == AimKind::Thrown) {
      w.thrown = true;
      const double d = plan[k].distance;
      const auto [shorter, longer] =
          edges(d, kFirstDistanceOffset, std::max(0.0, d - kMinDistance), kMaxDistanceOffset, settings_.windowPrecision,
                false, [](Shot& s, double v) { s.distance = float(v); });
      w.distanceFrom = float(d - shorter);
      w.distanceTo = float(d + longer);
    }
  }
}

}  // namespace trickshot::solver
