// Loader: the boot scene's one job. While the services wrapper starts the publisher SDK behind its
// splash, the loader waits for the SDK to be ready (NimWrapper::NimPCoreReady) and then loads the
// main scene. A SDK that never gets ready does not keep the game from starting: after the
// wrapper's start-up time-out the main scene loads all the same.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

#include <string>
#include <string_view>

namespace engine {
class Scene;
}

namespace trickshot {

class Loader : public engine::Behaviour {
  TRICKSHOT_TYPE(Loader)
 public:
  static constexpr std::string_view kBootScene = "BootScene";
  static constexpr std::string_view kMainScene = "MainScene";

  void Awake() override;
  void OnDestroy() override;
  void OnNimCoreInitialized();
  // The real time since start-up with one decimal and group separators, ":", then the line.
  static void NativeLog(const std::string& line);
  static std::string FormatSeconds(double seconds);
  bool loading() const { return loading_; }
  void Reflect(engine::FieldVisitor&) override {}

 private:
  engine::Routine LoadAfterTimeOut();
  engine::SubscriptionId readySubscription_ = 0;
  bool loading_ = false;
};

// The boot scene: the crash reporter, the services wrapper (with its session counter) and the
// loader. Register it as Loader::kBootScene.
void BuildBootScene(engine::Scene& scene);

}  // namespace trickshot
