/*
 * Applies the development options to the services, then drives the engine by hand until the boot
 * scene has given way to the main one. ApplyServiceOptions writes to shared state, the SDK
 * simulator and the A/B service, and stops at a group name it can't parse. RunBoot registers and
 * loads the boot scene, then runs one engine frame per pass and looks at the current scene's name
 * after it.
 */
#include "app/boot.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/platform_system.h"
#include "engine/platform/window.h"
#include "src/services/ab_test_service.h"
#include "src/services/loader.h"
#include "src/services/sdk_simulator.h"

#include <chrono>
#include <thread>

namespace trickshot {

bool ApplyServiceOptions(const AppOptions& o, std::string& error) {
  SdkSimulator& sdk = SdkSimulator::Get();
  if (o.adverts) {
    sdk.SetAdvertsOffered(true);
    engine::Log::Info("Adverts switched on");
  }
  if (o.offlineFrom) {
    sdk.settings.offlineFrom = *o.offlineFrom;
    // A start without an end stores -1, so an end set earlier doesn't linger.
    sdk.settings.offlineUntil = o.offlineUntil ? *o.offlineUntil : -1.0f;
  }
  if (!o.abGroup.empty()) {
    const std::optional<ABTestGroup> group = ParseABTestGroup(o.abGroup);
    if (!group) {
      error = "--ab-group needs Control, A, B, C, D or All, not '" + o.abGroup + "'";
      return false;
    }
    AbTestService::forcedGroup = *group;
    engine::Log::Info("A/B group {} forced", ABTestGroupName(*group));
  }
  return true;
}

bool RunBoot(engine::Engine& engine, engine::Window* window, const AppOptions& o) {
  engine.RegisterScene(std::string(Loader::kBootScene), BuildBootScene);
  if (!engine.LoadSceneNow(Loader::kBootScene)) return false;
  const bool fixedStep = o.headless || !o.screenshot.empty() || !o.script.empty();
  const float fixedSeconds = 1.0f / float(o.frameRate);
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  // The loader gives up waiting after the services' time-out (10 s); this is only a backstop.
  for (int frame = 0; frame < 120 * o.frameRate; ++frame) {
    const auto start = Clock::now();
    const float real = std::chrono::duration<float>(start - last).count();
    last = start;
    // The first frame has no earlier one to measure, so it takes the fixed step even in real time.
    engine.RunFrame(fixedStep || frame == 0 ? fixedSeconds : real);
    if (window) window->SwapBuffers();
    // Tested before the scene's name, so a quit in the very frame that loads the main scene still
    // returns false.
    if (engine.quitRequested()) return false;
    if (engine.scene().name() == Loader::kMainScene) {
      // Scripts count their frames and times from here: the run of the game, not its boot.
      if (auto* platform = engine.GetSystem<engine::PlatformSystem>()) platform->StartRunClock();
      return true;
    }
    // Sleeps to a point counted from the frame's start, so the work is part of the period: at 50
    // frames a second, a frame that took 8 ms sleeps about 12.
    if (window && !fixedStep) std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                                        std::chrono::duration<double>(1.0 / o.frameRate)));
  }
  engine::Log::Error("The boot scene never loaded the main scene");
  return false;
}

}  // namespace trickshot
