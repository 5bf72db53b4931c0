#include "app/solver/trial.h"

#include "app/solver/level_host.h"

namespace trickshot::solver {

using LevelState = PlayerData::LevelStateEnum;

const char* VerdictName(TrialResult::Verdict v) {
  switch (v) {
    case TrialResult::Verdict::Won: return "won";
    case TrialResult::Verdict::Lost: return "lost";
    case TrialResult::Verdict::Open: return "open";
    case TrialResult::Verdict::Refused: return "refused";
    case TrialResult::Verdict::Failed: return "failed";
  }
  return "failed";
}

nlohmann::json ToJson(const TrialResult& r) {
  return {{"verdict", VerdictName(r.verdict)}, {"shotsFired", r.shotsFired}, {"targetsLeft", r.targetsLeft},
          {"endFrame", r.endFrame},           {"fingerprint", r.fingerprint}, {"error", r.error}};
}

TrialResult TrialResultFromJson(const nlohmann::json& j) {
  TrialResult r;
  const std::string v = j.value("verdict", "failed");
  for (auto verdict : {TrialResult::Verdict::Won, TrialResult::Verdict::Lost, TrialResult::Verdict::Open,
                       TrialResult::Verdict::Refused, TrialResult::Verdict::Failed})
    if (v == VerdictName(verdict)) r.verdict = verdict;
  r.shotsFired = j.value("shotsFired", 0);
  r.targetsLeft = j.value("targetsLeft", 0);
  r.endFrame = j.value("endFrame", int64_t(0));
  r.fingerprint = j.value("fingerprint", "");
  r.error = j.value("error", "");
  return r;
}

TrialResult PlayTrial(LevelHost& host, const std::vector<Shot>& shots, int shotsBefore, const TrialLimits& limits) {
  TrialResult r;
  if (!host.Play(PlanScript(shots), r.error)) return r;
  const int planned = shotsBefore + int(shots.size());
  const int64_t lastShotFrame = shots.empty() ? host.frame() : shots.back().frame + Shot::kHoldFrames;
  int resting = 0;
  auto finish = [&](TrialResult::Verdict verdict) {
    r.verdict = verdict;
    r.shotsFired = host.ShotsFired();
    r.targetsLeft = host.TargetsLeft();
    r.endFrame = host.frame();
    r.fingerprint = host.Fingerprint();
    // A plan whose shots were not all taken is no plan, unless it won before it needed them.
    if (verdict != TrialResult::Verdict::Won && r.shotsFired < planned) r.verdict = TrialResult::Verdict::Refused;
    return r;
  };
  for (;;) {
    host.RunFrame();
    // Early stop: a level is decided when it is lost, or won for certain: the win sequence's
    // first second may still turn into a loss, unless nothing is left that could cause one.
    if (host.WinCertain()) return finish(TrialResult::Verdict::Won);
    if (host.state() == LevelState::Lost) return finish(TrialResult::Verdict::Lost);
    if (!host.ScriptFinished() || host.frame() <= lastShotFrame) continue;
    resting = host.AtRest() ? resting + 1 : 0;
    if (resting >= limits.restFrames || host.frame() - lastShotFrame > limits.framesAfterLastShot)
      return finish(TrialResult::Verdict::Open);
  }
}

}  // namespace trickshot::solver
