// An input script: the parser, then a playback of what parsed into an input state for a few
// hundred frames (waits, ats, presses, aims through a mapper, fires, the back key).
#include "engine/core/log.h"
#include "engine/platform/input.h"
#include "engine/platform/scripted_input.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);  // skipped fires are expected, not news
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::InputScript script;
  std::string error;
  if (!engine::ParseInputScript(text, "fuzz.txt", script, error)) return 0;
  engine::ScriptedInputPlayer player(std::move(script));
  player.SetAimMapper([](float yaw, float distance, engine::Vec2& press, engine::Vec2& drag) {
    press = {0.5f, 0.3f};
    drag = press + engine::Vec2(std::sin(yaw * 0.0174533f), std::cos(yaw * 0.0174533f)) * (distance * 0.01f);
    return true;
  });
  engine::InputState input;
  for (int64_t frame = 0; frame < 600 && !player.finished(); ++frame) {
    input.BeginFrame();
    player.Update(input, frame, double(frame) / 60.0, {540, 1170});
  }
  return 0;
}
