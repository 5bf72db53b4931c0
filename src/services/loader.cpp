/*
 * Holds the game on a boot scene until the services report ready or their start-up time runs out,
 * then loads the main scene. Both the ready event and the polling routine end in
 * OnNimCoreInitialized, where loading_ lets only the first through.
 */
#include "src/services/loader.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/game/session_count_tracker.h"
#include "src/services/crash_reporter.h"
#include "src/services/nim_wrapper.h"

#include <cmath>

namespace trickshot {

// Rounds to whole tenths first, then sets commas from the right: 1234.56 becomes 12346 tenths and
// prints as "1,234.6".
std::string Loader::FormatSeconds(double seconds) {
  const long long tenths = std::llround(seconds * 10.0);
  std::string whole = std::to_string(tenths / 10);
  for (int at = int(whole.size()) - 3; at > 0; at -= 3) whole.insert(size_t(at), ",");
  return whole + "." + std::to_string(tenths % 10);
}

void Loader::NativeLog(const std::string& line) {
  engine::Log::Detail("{}:{}", FormatSeconds(engine::Time::realtimeSinceStartup()), line);
}

void Loader::Awake() {
  NativeLog("Loader: waiting for the publisher services");
  // Nothing of the game runs yet: the scaled clock (and the physics) stand still until the main
  // scene, so the boot adds no physics steps to a run.
  engine::Time::SetTimeScale(0);
  readySubscription_ = NimWrapper::NimPCoreReady.Subscribe([this] { OnNimCoreInitialized(); });
  StartRoutine(LoadAfterTimeOut());
}

void Loader::OnDestroy() {
  if (readySubscription_) NimWrapper::NimPCoreReady.Unsubscribe(readySubscription_);
  readySubscription_ = 0;
}

void Loader::OnNimCoreInitialized() {
  if (loading_) return;
  NativeLog("OnNimCoreInitialized: NimPCore Entering");
  // Set before the scene load, so a second trigger during or after it returns at the check above.
  loading_ = true;
  // Undoes the zero scale from Awake; without this the main scene would start with its clock
  // stopped.
  engine::Time::SetTimeScale(1);
  if (engine::Engine* e = engine::Engine::CurrentOrNull()) e->LoadScene(kMainScene);
  NimWrapper::NimPCoreReady.Unsubscribe(readySubscription_);
  readySubscription_ = 0;
  NativeLog("OnNimCoreInitialized: NimPCore Exiting");
}

engine::Routine Loader::LoadAfterTimeOut() {
  // A missing wrapper ends the wait as well, since it could never report a time-out.
  co_await engine::WaitUntil{[] {
    const NimWrapper* w = NimWrapper::Existing();
    return !w || w->HasTimedOut();
  }};
  if (loading_) co_return;
  engine::Log::Warning("The publisher services are not ready in time; starting without them");
  OnNimCoreInitialized();
}

void BuildBootScene(engine::Scene&) {
  CrashReporter::Instance();
  if (NimWrapper* services = NimWrapper::Instance()) services->sceneObject().EnsureComponent<SessionCountTracker>();
  engine::CreateObject("Loader")->AddComponent<Loader>();
}

}  // namespace trickshot
