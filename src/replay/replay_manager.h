// ReplayManager: counts the physics steps, marks where the replay of the kill begins and ends, and
// plays it back. Nothing is simulated again: every ReplayController records its bodies each step,
// and PlayReplay rewinds them all to slowMotionPreRecordBufferFrames steps before the kill mark,
// drops the time scale to slowMotionMultiplier and shows one recorded step per physics step until
// the end mark; then the bodies get back the motion they had.
//
// Each physics step (FixedUpdate of this one object, so the order never varies):
//   recording: every active recorder records step RecordingFrameIdx, then the count goes up;
//   replaying: at the end mark the replay finishes; otherwise every active recorder shows step
//              ReplayFrameIdx, then the index goes up;
//   finished:  nothing.
// Gameplay code that moves, hits or spawns things does nothing while isPlayingReplay() is set; it
// stays set after the replay ends, until ResetReplayData at the next level set-up.
#pragma once

#include "engine/core/event.h"
#include "src/foundation/singleton.h"

#include <functional>
#include <vector>

namespace engine {
class SceneObject;
}

namespace trickshot {

class ReplayController;

// The subscriptions made by one AddListeners call (0: none), for RemoveListeners.
struct ReplayListeners {
  engine::SubscriptionId onStartRecordingReplay = 0;
  engine::SubscriptionId onStopRecordingReplay = 0;
  engine::SubscriptionId onPlayReplay = 0;
  engine::SubscriptionId onFinishedReplay = 0;
};

class ReplayManager : public SingletonCreate<ReplayManager> {
  TRICKSHOT_TYPE(ReplayManager)
 public:
  // Bodies keep at most this many recorded steps.
  static constexpr int FramesMax = 200;

  // The kill mark was set (StartRecordingReplay).
  engine::Event<> OnStartRecordingReplay;
  // The end mark was set (StopRecordingReplay).
  engine::Event<> OnStopRecordingReplay;
  // The replay starts; every recorder has rewound when this is raised.
  engine::Event<> OnPlayReplay;
  // The replay has shown its last step; every body has its motion back when this is raised.
  engine::Event<> OnFinishedReplay;

  // Registers this instance and adopts recorders already in the scene.
  void Awake() override;
  // Counts the step and records or plays it back (see the top of this file).
  void FixedUpdate() override;

  // --- the replay's flow (each creates the manager on first use) ---
  // Subscribes each non-empty action; returns the subscriptions.
  static ReplayListeners AddListeners(std::function<void()> onStartRecordingReplay,
                                      std::function<void()> onStopRecordingReplay,
                                      std::function<void()> onPlayReplay,
                                      std::function<void()> onFinishedReplay);
  // Drops the subscriptions of one AddListeners call.
  static void RemoveListeners(const ReplayListeners& listeners);
  // Unsubscribes everyone from the four events.
  static void ClearAllListeners();
  // Marks the kill: the replay starts slowMotionPreRecordBufferFrames steps before this step.
  static void StartRecordingReplay();
  // Marks the end of the replay at this step.
  static void StopRecordingReplay();
  // Starts the replay: end mark here, every recorder rewound, slow-motion time scale.
  static void PlayReplay();
  // Back to a fresh recording: listeners, hidden objects, flags and counters cleared, every
  // recorder's records forgotten (bodies given back their motion if a replay was running), time
  // scale 1. Called when a level is set up.
  static void ResetReplayData();
  // Keeps `g` in the list of objects to hide on replay (for the screens that ask for it).
  static void AddObjectToHideOnReplay(engine::SceneObject* g);

  // --- state (zero or false while no manager exists) ---
  static int RecordingFrameIdx();
  static int ReplayFrameIdx();
  static int RecordingStartFrameIdx();
  static int RecordingEndFrameIdx();
  static bool isPlayingReplay();
  static bool replayFinished();
  static std::vector<engine::SceneObject*> objectsToHideOnReplay();

  // --- used by ReplayController ---
  // Adds a recorder (once); recorders run in the order they joined.
  void Register(ReplayController& recorder);

 private:
  static ReplayManager* Existing() { return instance.get(); }
  std::vector<ReplayController*> LiveRecorders();
  void Finish();

  int recordingFrameIdx_ = 0;
  int replayFrameIdx_ = 0;
  int recordingStartFrameIdx_ = 0;
  int recordingEndFrameIdx_ = 0;
  bool isPlayingReplay_ = false;
  bool replayFinished_ = false;
  std::vector<engine::Handle<engine::SceneObject>> objectsToHideOnReplay_;
  std::vector<engine::Handle<ReplayController>> recorders_;
};

}  // namespace trickshot
