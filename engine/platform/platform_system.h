// PlatformSystem: the engine system of the input phase. At the start of every frame it clears
// last frame's input flags, reads the window's events (pointer, touches, keys, focus, pause,
// resize, quit) and plays the scripted input due this frame, all into one InputState that game
// code reads through Input. Without a window (headless) only the script feeds it.
#pragma once

#include "engine/core/engine.h"
#include "engine/platform/frame_timer.h"
#include "engine/platform/input.h"
#include "engine/platform/scripted_input.h"

#include <functional>
#include <memory>

namespace engine {

class Window;

class PlatformSystem : public EngineSystem {
 public:
  // `window` may be null (headless); it must outlive the system.
  PlatformSystem(Engine& engine, Window* window);
  ~PlatformSystem() override;

  int order() const override { return -1000; }
  void BeginFrame() override;

  InputState& input() { return input_; }
  FrameTimer& frameTimer() { return frameTimer_; }
  // The drawable size in pixels: the window's, or the headless size.
  Vec2 screenSize() const;
  void SetHeadlessScreenSize(const Vec2& pixels);

  // Plays `script` from the next frame on (null stops scripted input). A script's frames and times
  // count from the start of the run (see StartRunClock), also for a script set later in the run.
  void SetScript(std::unique_ptr<ScriptedInputPlayer> script) { script_ = std::move(script); }
  // The next frame is frame 0 of the run, at time 0, for every script from now on (a game starts
  // its run when the main scene is up, so the boot before it does not count).
  void StartRunClock();
  ScriptedInputPlayer* script() const { return script_.get(); }

  // Called when the drawable size changes.
  std::function<void(const Vec2&)> onResize;

 private:
  void PumpEvents();
  Vec2 WindowPointToPixels(float x, float y) const;

  Engine& engine_;
  Window* window_;
  InputState input_;
  FrameTimer frameTimer_;
  std::unique_ptr<ScriptedInputPlayer> script_;
  int64_t runStartFrame_ = 0;    // engine frames before the run began
  double runStartSeconds_ = 0;  // and the real time they took
  Vec2 headlessSize_{540, 1170};
  bool focused_ = true;
  bool textInputActive_ = true;  // SDL starts with text input on; the first frame matches the state
};

}  // namespace engine
