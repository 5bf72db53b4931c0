// Scripted input: a text file of pointer events that drives a run exactly like a finger would.
// One command per line; `#` starts a comment; blank lines are skipped.
//
//   press X Y        primary pointer goes down at viewport point (X, Y), each 0..1, origin bottom left
//   move X Y         the held pointer moves there
//   release          the pointer goes up where it is
//   back             the back key is pressed (and released the next frame)
//   wait 0.5s        the next command runs 0.5 s (real, unscaled) after this one
//   wait 10f         ... 10 frames after this one
//   at 2.5s | at 120f  the next command runs at that time or frame of the run (no-op if past); the
//                    run starts when the game is up (PlatformSystem::StartRunClock), not at boot
//   aim YAW [DIST]   press (this frame) and drag (next frame) to aim a shot at YAW degrees (0 = +Z, 90 = +X) with a drag of
//                    DIST world units (default 2) on the aim plane; the game's aim mapper turns
//                    this into a press point and a drag point through the main camera
//   fire             release the aimed press (the shot)
//
// Commands between waits run in the same frame, in order. Frames count from 0 (the first frame).
// Limits, each refused as "FILE:LINE: reason": a wait or `at` of at most a day (86400 s or
// 5184000 frames), a yaw within -360..360 degrees, a drag of at most 100 units, a file of at most
// 1 MiB (a directory, or an endless device, is refused before it is read).
#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputState;

inline constexpr double kMaxScriptSeconds = 86400;
inline constexpr double kMaxScriptFrames = 86400.0 * 60;
inline constexpr double kMaxScriptYaw = 360;
inline constexpr double kMaxScriptDragDistance = 100;
inline constexpr size_t kMaxScriptBytes = 1 << 20;

struct ScriptCommand {
  enum class Kind { Press, Move, Release, Back, WaitSeconds, WaitFrames, AtSeconds, AtFrame, Aim, Fire };
  Kind kind = Kind::Release;
  Vec2 point{0};       // Press, Move: viewport point
  double value = 0;    // waits and ats: seconds or frames; Aim: yaw in degrees
  float distance = 2;  // Aim: drag length in world units
  int line = 0;        // where it came from, for messages
};

struct InputScript {
  std::string file;  // the name used in messages
  std::vector<ScriptCommand> commands;
};

// Parses script text. On the first bad line returns false and sets `error` to
// "FILE:LINE: reason"; `out` is then left empty.
bool ParseInputScript(std::string_view text, std::string_view fileName, InputScript& out, std::string& error);
// Reads and parses a script file; a missing or unreadable file is an error like a bad line.
bool LoadInputScript(const std::filesystem::path& file, InputScript& out, std::string& error);

// Turns an aim command into pointer positions: for a shot at `yawDegrees` with a drag of
// `distance` world units, the viewport point to press at and the one to drag to. False when no
// aim is possible now (no player yet); the command is then skipped with a warning.
using AimMapper = std::function<bool(float yawDegrees, float distance, Vec2& pressViewport, Vec2& dragViewport)>;

// Plays a script into an InputState, one frame at a time.
class ScriptedInputPlayer {
 public:
  explicit ScriptedInputPlayer(InputScript script);

  // Runs every command due this frame. `frame` counts from 0; `seconds` is the real time of the
  // run at this frame; `screen` is the drawable size in pixels (viewport points scale by it).
  void Update(InputState& input, int64_t frame, double seconds, const Vec2& screen);
  bool finished() const { return next_ >= script_.commands.size() && !backHeld_ && !hasPendingDrag_; }
  void SetAimMapper(AimMapper mapper) { aimMapper_ = std::move(mapper); }

  // What it has done so far, for run reports.
  struct Counts {
    int presses = 0, moves = 0, releases = 0, backs = 0, aims = 0, fires = 0, skipped = 0;
  };
  const Counts& counts() const { return counts_; }
  const InputScript& script() const { return script_; }

 private:
  InputScript script_;
  size_t next_ = 0;
  bool waiting_ = false;
  int64_t waitFrame_ = -1;   // resume at this frame (frame waits)
  double waitSeconds_ = -1;  // or at this time
  bool backHeld_ = false;
  bool started_ = false;
  Vec2 pointer_{0};
  Vec2 pendingDrag_{0};
  bool hasPendingDrag_ = false;
  AimMapper aimMapper_;
  Counts counts_;
};

}  // namespace engine
