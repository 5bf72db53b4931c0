/*
 * Steps one shared count through recording, replay and the idle stage after it, and hands that
 * count to the recorders. The counters advance only in FixedUpdate; the static calls set marks and
 * flags on the single manager, and the next physics step acts on them. A round runs from
 * StartRecordingReplay through PlayReplay to the finish that FixedUpdate reaches by itself.
 * ResetReplayData must follow, since until then no step is recorded and no second replay starts.
 */
#include "src/replay/replay_manager.h"

#include "src/characters/attractor_controller.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/foundation/helper_routines.h"
#include "src/foundation/object_pool.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/ui/canvas_controller.h"
#include "src/replay/replay_controller.h"

#include <algorithm>
#include <utility>

namespace trickshot {

void ReplayManager::Awake() {
  SingletonCreate<ReplayManager>::Awake();
  if (instance.get() != this) return;  // a duplicate, being destroyed
  // Recorders that joined a manager that has gone since join this one.
  for (ReplayController* recorder : engine::FindObjectsOfType<ReplayController>(true))
    Register(*recorder);
}

// Compares addresses so that a recorder is listed once, even if it joins by itself and is found
// again by the search in Awake. A second entry would make it record and play each step twice.
void ReplayManager::Register(ReplayController& recorder) {
  for (const auto& known : recorders_)
    if (known.get() == &recorder) return;
  recorders_.emplace_back(&recorder);
}

// Works in two stages: entries whose handle has gone null are erased for good, while a recorder
// marked destroyed that its handle still reaches is only left out of the result. The raw pointers
// are meant for immediate use, so callers fetch a new list each time.
std::vector<ReplayController*> ReplayManager::LiveRecorders() {
  std::erase_if(recorders_, [](const engine::Handle<ReplayController>& r) { return !r; });
  std::vector<ReplayController*> live;
  live.reserve(recorders_.size());
  for (const auto& r : recorders_)
    if (!r->IsDestroyed()) live.push_back(r.get());
  return live;
}

void ReplayManager::FixedUpdate() {
  if (replayFinished_) return;
  // A copy: recorders made by a replayed event join from the next step on.
  const std::vector<ReplayController*> recorders = LiveRecorders();
  if (isPlayingReplay_) {
    // The end mark is the count when PlayReplay was called, a step not yet recorded, so it is not
    // shown itself. With a window from 250 to 400, steps 250 to 399 are played and the next
    // physics step finishes. An empty window finishes at once.
    if (replayFrameIdx_ >= recordingEndFrameIdx_) {
      Finish();
      return;
    }
    for (ReplayController* r : recorders)
      if (r->isActiveAndEnabled()) r->PlayStep(replayFrameIdx_);
    ++replayFrameIdx_;
    return;
  }
  // A switched-off recorder gets no pose for this step although the count moves on, so its step
  // numbers can have gaps.
  for (ReplayController* r : recorders)
    if (r->isActiveAndEnabled()) r->RecordStep(recordingFrameIdx_);
  ++recordingFrameIdx_;
}

// The flag goes up before anything is called, so a listener that calls ResetReplayData here does
// not make the recorders finish a second time. isPlayingReplay_ and the slow time scale are left
// as they are; the reset clears both.
void ReplayManager::Finish() {
  replayFinished_ = true;
  for (ReplayController* r : LiveRecorders()) r->FinishReplay();
  OnFinishedReplay.Invoke();
}

// An empty action leaves its id at 0, and without a manager all four stay 0; RemoveListeners skips
// such ids, so the result can be passed back unchecked.
ReplayListeners ReplayManager::AddListeners(std::function<void()> onStartRecordingReplay,
                                            std::function<void()> onStopRecordingReplay,
                                            std::function<void()> onPlayReplay,
                                            std::function<void()> onFinishedReplay) {
  ReplayListeners ids;
  ReplayManager* m = Instance();
  if (!m) {
    engine::Log::Warning("ReplayManager: no engine to subscribe to");
    return ids;
  }
  if (onStartRecordingReplay)
    ids.onStartRecordingReplay =
        m->OnStartRecordingReplay.Subscribe(std::move(onStartRecordingReplay));
  if (onStopRecordingReplay)
    ids.onStopRecordingReplay =
        m->OnStopRecordingReplay.Subscribe(std::move(onStopRecordingReplay));
  if (onPlayReplay) ids.onPlayReplay = m->OnPlayReplay.Subscribe(std::move(onPlayReplay));
  if (onFinishedReplay)
    ids.onFinishedReplay = m->OnFinishedReplay.Subscribe(std::move(onFinishedReplay));
  return ids;
}

// Looks only for an existing manager, so unsubscribing during shutdown or before first use does
// not create one.
void ReplayManager::RemoveListeners(const ReplayListeners& listeners) {
  ReplayManager* m = Existing();
  if (!m) return;
  // Ids that a ResetReplayData has cleared already match nothing.
  if (listeners.onStartRecordingReplay)
    m->OnStartRecordingReplay.Unsubscribe(listeners.onStartRecordingReplay);
  if (listeners.onStopRecordingReplay)
    m->OnStopRecordingReplay.Unsubscribe(listeners.onStopRecordingReplay);
  if (listeners.onPlayReplay) m->OnPlayReplay.Unsubscribe(listeners.onPlayReplay);
  if (listeners.onFinishedReplay) m->OnFinishedReplay.Unsubscribe(listeners.onFinishedReplay);
}

void ReplayManager::ClearAllListeners() {
  ReplayManager* m = Existing();
  if (!m) return;
  m->OnStartRecordingReplay.Clear();
  m->OnStopRecordingReplay.Clear();
  m->OnPlayReplay.Clear();
  m->OnFinishedReplay.Clear();
}

// Only sets the mark: poses are recorded before and after it alike, which is what lets the replay
// begin earlier than the call. If it is never called, the mark stays at 0.
void ReplayManager::StartRecordingReplay() {
  ReplayManager* m = Instance();
  if (!m) return;
  m->recordingStartFrameIdx_ = m->recordingFrameIdx_;
  m->OnStartRecordingReplay.Invoke();
}

// Recording and counting go on after this call, and PlayReplay moves the end mark again to its own
// step.
void ReplayManager::StopRecordingReplay() {
  ReplayManager* m = Instance();
  if (!m) return;
  m->recordingEndFrameIdx_ = m->recordingFrameIdx_;
  m->OnStopRecordingReplay.Invoke();
}

void ReplayManager::PlayReplay() {
  ReplayManager* m = Instance();
  if (!m) return;
  if (m->isPlayingReplay_) {
    // A second rewind would take the replayed (kinematic) state for the live one.
    engine::Log::Warning("ReplayManager: PlayReplay while a replay {}; ignored",
                         m->replayFinished_ ? "has finished (reset first)" : "is playing");
    return;
  }
  // For example, a start mark of 300 with a buffer of 50 steps gives a first step of 250; a mark
  // of 30 would give -20 and is raised to 0.
  m->recordingEndFrameIdx_ = m->recordingFrameIdx_;
  // Nothing was recorded before step 0, so the window starts there at the earliest.
  m->replayFrameIdx_ = std::max(
      0, m->recordingStartFrameIdx_ - GameSettings::InGame().slowMotionPreRecordBufferFrames);
  // The live effects go back to their pools; the recorders start the replay's own.
  if (ObjectPool::HasInstance()) ObjectPool::Instance()->ForceReturnAllIngameObjects();
  engine::Time::SetTimeScale(GameSettings::InGame().slowMotionMultiplier);
  // Set before the rewind so that catch-up calls and listeners already see isPlayingReplay() as
  // true.
  m->isPlayingReplay_ = true;
  // Must come after the pools took their effects back, or the effects restarted by the rewind
  // would be returned too. Disabled recorders are rewound as well, although PlayStep later skips
  // them.
  for (ReplayController* r : m->LiveRecorders()) r->Rewind(m->replayFrameIdx_);
  m->OnPlayReplay.Invoke();
  // The HUD gives way to the replay layer; the woosh now, the impact a moment later.
  CanvasController::ClosePanel(Panels::Ingame);
  CanvasController::Open(Overlays::Replay);
  const bool boss = GameManager::IsPlayingBossLevel();
  SoundManager::PlaySound(boss ? SoundNames::BossDeadWoosh : SoundNames::SlowMotionWoosh);
  m->StartRoutine(HelperRoutines::WaitFor(GameSettings::Sound().slowMotionImpactDelay,
                                          [] { SoundManager::PlaySound(SoundNames::SlowMotionImpact); }));
  AttractorController::StopAllLoopingSounds();
}

// Can be called at any stage. The recorders stay registered and need not join again; only their
// records go.
void ReplayManager::ResetReplayData() {
  ReplayManager* m = Instance();
  if (!m) return;
  ClearAllListeners();
  m->objectsToHideOnReplay_.clear();
  // Read before the flags are cleared. After a finished replay it is false, because Finish has
  // already given the bodies their motion back.
  const bool wasReplaying = m->isPlayingReplay_ && !m->replayFinished_;
  for (ReplayController* r : m->LiveRecorders()) {
    // Has to precede ClearRecords, because the state to give back is kept among the records being
    // cleared.
    if (wasReplaying) r->FinishReplay();
    r->ClearRecords();
  }
  m->isPlayingReplay_ = false;
  m->replayFinished_ = false;
  engine::Time::SetTimeScale(1);
  m->recordingFrameIdx_ = 0;
  m->replayFrameIdx_ = 0;
  m->recordingStartFrameIdx_ = 0;
  m->recordingEndFrameIdx_ = 0;
}

void ReplayManager::AddObjectToHideOnReplay(engine::SceneObject* g) {
  if (!g) {
    engine::Log::Warning("ReplayManager: AddObjectToHideOnReplay without an object; ignored");
    return;
  }
  if (ReplayManager* m = Instance()) m->objectsToHideOnReplay_.emplace_back(g);
}

int ReplayManager::RecordingFrameIdx() {
  return Existing() ? Existing()->recordingFrameIdx_ : 0;
}
int ReplayManager::ReplayFrameIdx() {
  return Existing() ? Existing()->replayFrameIdx_ : 0;
}
int ReplayManager::RecordingStartFrameIdx() {
  return Existing() ? Existing()->recordingStartFrameIdx_ : 0;
}
int ReplayManager::RecordingEndFrameIdx() {
  return Existing() ? Existing()->recordingEndFrameIdx_ : 0;
}
bool ReplayManager::isPlayingReplay() {
  return Existing() && Existing()->isPlayingReplay_;
}
bool ReplayManager::replayFinished() {
  return Existing() && Existing()->replayFinished_;
}

// Objects destroyed since they were added are left out, because their handles give null. Nothing
// is hidden here; that is up to the caller.
std::vector<engine::SceneObject*> ReplayManager::objectsToHideOnReplay() {
  std::vector<engine::SceneObject*> objects;
  if (ReplayManager* m = Existing())
    for (const auto& h : m->objectsToHideOnReplay_)
      if (engine::SceneObject* o = h.get()) objects.push_back(o);
  return objects;
}

}  // namespace trickshot
