// Scripted input: parsing, errors with file and line, and playback into the input state.
#include "engine/core/log.h"
#include "engine/platform/input.h"
#include "engine/platform/scripted_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

using Kind = ScriptCommand::Kind;

TEST(ScriptParse, EveryCommandWithCommentsAndBlankLines) {
  const char* text =
      "# a shot\n"
      "\n"
      "press 0.50 0.62\n"
      "wait 0.5s   # hold\n"
      "move 0.4 0.3\n"
      "wait 10f\n"
      "release\n"
      "at 3s\n"
      "at 200f\n"
      "back\n"
      "aim 45\n"
      "aim -30 2.5\n"
      "fire";
  InputScript s;
  std::string error;
  ASSERT_TRUE(ParseInputScript(text, "shot.txt", s, error)) << error;
  const Kind kinds[] = {Kind::Press, Kind::WaitSeconds, Kind::Move, Kind::WaitFrames, Kind::Release, Kind::AtSeconds,
                        Kind::AtFrame, Kind::Back, Kind::Aim, Kind::Aim, Kind::Fire};
  // Thirteen lines give eleven commands, as the comment and the blank line produce none. This is
  // an ASSERT because the checks below index into the list.
  ASSERT_EQ(s.commands.size(), std::size(kinds));
  for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(s.commands[i].kind, kinds[i]) << "command " << i;
  EXPECT_EQ(s.commands[0].point, Vec2(0.5f, 0.62f));
  // Line numbers count from one and include comments and blank lines, so errors point at the real
  // place in the file.
  EXPECT_EQ(s.commands[0].line, 3);
  EXPECT_DOUBLE_EQ(s.commands[1].value, 0.5);
  EXPECT_DOUBLE_EQ(s.commands[3].value, 10);
  // "aim 45" gives no distance, so the default of 2 applies.
  EXPECT_FLOAT_EQ(s.commands[8].distance, 2);
  EXPECT_DOUBLE_EQ(s.commands[9].value, -30);
  EXPECT_FLOAT_EQ(s.commands[9].distance, 2.5f);
}

TEST(ScriptParse, BadLinesNameFileLineAndReason) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"jump 1 2", "s.txt:1: unknown command 'jump'"},
      {"press 0.5", "s.txt:1: 'press' expects two viewport coordinates"},
      {"# ok\npress 0.5 x", "s.txt:2: '0.5 x' are not numbers"},
      {"move 1.5 0.2", "s.txt:1: point (1.5, 0.2) lies outside the viewport"},
      {"release now", "s.txt:1: 'release' expects nothing after it"},
      {"wait", "s.txt:1: 'wait' expects a time"},
      {"\n\nwait 0.5", "s.txt:3: '0.5' is not a time like '0.5s'"},
      {"wait 2.5f", "s.txt:1: '2.5f' is not a time like '0.5s' or a whole frame count"},
      {"wait -1s", "s.txt:1: '-1s' is not a time"},
      {"at soon", "s.txt:1: 'soon' is not a time"},
      {"aim", "s.txt:1: 'aim' expects a yaw in degrees"},
      {"aim left", "s.txt:1: yaw 'left' is not a number"},
      {"aim 10 0", "s.txt:1: drag distance '0' is not a positive number"},
      {"press nan 0.5", "s.txt:1: 'nan 0.5' are not numbers"},
      // Numbers that would overflow a frame counter or a float.
      {"wait 1e19f", "s.txt:1: '1e19f' is longer than a script may wait"},
      {"wait 1e308f", "s.txt:1: '1e308f' is longer than a script may wait"},
      {"wait 1e9s", "s.txt:1: '1e9s' is longer than a script may wait"},
      {"wait 1e400s", "s.txt:1: '1e400s' is not a time"},
      {"\nat 1e300f", "s.txt:2: '1e300f' is longer than a script may wait"},
      {"aim 1e308", "s.txt:1: yaw '1e308' is outside -360..360 degrees"},
      {"aim -361", "s.txt:1: yaw '-361' is outside -360..360 degrees"},
      {"aim 10 1e30", "s.txt:1: drag distance '1e30' is longer than 100 world units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    InputScript s;
    // The output starts with three stale commands, so the last check proves that a failed parse
    // clears it and does not merely leave it untouched.
    s.commands.resize(3);
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.text, "s.txt", s, error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the expected text may stop before the end of the message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    EXPECT_TRUE(s.commands.empty()) << "nothing of a bad script is kept";
  }
}

TEST(ScriptParse, MissingFileIsAnErrorWithItsName) {
  InputScript s;
  std::string error;
  EXPECT_FALSE(LoadInputScript("/nonexistent/dir/script.txt", s, error));
  EXPECT_EQ(error, "/nonexistent/dir/script.txt:0: the script file cannot be opened");
}

TEST(ScriptParse, LimitsAreAccepted) {
  InputScript s;
  std::string error;
  // The largest permitted values are inclusive. The frame limit matches the limit in seconds at 60
  // frames a second: 86400 * 60 = 5184000.
  EXPECT_TRUE(ParseInputScript("wait 86400s\nwait 5184000f\nat 5184000f\naim -360 100\naim 360\n", "s.txt", s, error))
      << error;
  EXPECT_EQ(s.commands.size(), 5u);
}

// Files that are not scripts: a directory, an endless device, a file over the size limit.
TEST(ScriptParse, FilesThatAreNoScriptsAreRefusedWithTheirName) {
  const auto dir = std::filesystem::temp_directory_path() / ("trickshot_script_dir_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto big = dir / "big.txt";
  {
    // The inner scope closes the stream, so all bytes are on disk before the file is loaded.
    std::ofstream out(big);
    const std::string line = "wait 1f\n";
    // Each line is 8 bytes. Because the loop still runs when written equals the limit of 1048576,
    // it adds one more line and ends at 1048584 bytes, just over.
    for (size_t written = 0; written <= kMaxScriptBytes; written += line.size()) out << line;
  }
  // The endless device never reaches an end of file, so the loader has to stop reading at the
  // limit.
  struct Case {
    std::filesystem::path file;
    std::string error;
  } cases[] = {
      {dir, dir.string() + ":0: is a directory, not a script file"},
      {"/dev/zero", "/dev/zero:0: the script is larger than 1048576 bytes, the most a script may hold"},
      {big, big.string() + ":0: the script is larger than 1048576 bytes, the most a script may hold"},
  };
  for (const Case& c : cases) {
    InputScript s;
    s.commands.resize(2);
    std::string error;
    EXPECT_FALSE(LoadInputScript(c.file, s, error)) << c.file;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(s.commands.empty());
  }
  std::filesystem::remove_all(dir);
}

TEST(ScriptParse, LoadsAFile) {
  const auto path = std::filesystem::temp_directory_path() / "trickshot_script_test.txt";
  // The temporary stream closes at the end of this statement, before the load. The Windows line
  // endings check that a trailing carriage return is not taken as part of a command.
  std::ofstream(path) << "press 0.1 0.2\r\nrelease\r\n";
  InputScript s;
  std::string error;
  ASSERT_TRUE(LoadInputScript(path, s, error)) << error;
  EXPECT_EQ(s.commands.size(), 2u);
  std::filesystem::remove(path);
}

// Plays a script frame by frame at 50 frames a second into a 200x100 screen.
struct Playback {
  InputState input;
  ScriptedInputPlayer player;
  int64_t frame = 0;
  // Parse is static because it runs while the members are still being constructed.
  explicit Playback(const char* text) : player(Parse(text)) {}
  static InputScript Parse(const char* text) {
    InputScript s;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text, "t", s, error)) << error;
    return s;
  }
  // One step is one frame: old edges are cleared first, then the player feeds in the events due
  // now. The first step is frame 0 at time 0, and the counter moves on only afterwards.
  void Step() {
    input.BeginFrame();
    // Time is derived from the frame number, 0.02 s each, so playback does not depend on the real
    // clock.
    player.Update(input, frame, double(frame) * 0.02, {200, 100});
    ++frame;
  }
};

TEST(ScriptPlayback, WaitsInFramesAndSecondsAndViewportToPixels) {
  // Viewport coordinates scale by the screen size: 0.5 * 200 = 100 and 0.25 * 100 = 25. Each wait
  // counts from the moment the script reaches it, so the move comes at frame 3 (0.06 s) and the
  // release at 0.06 + 0.1 = 0.16 s.
  Playback p("press 0.5 0.25\nwait 3f\nmove 1 1\nwait 0.1s\nrelease\n");
  p.Step();  // frame 0
  EXPECT_TRUE(p.input.pointerDown());
  EXPECT_EQ(p.input.pointerPosition(), Vec2(100, 25));
  p.Step();
  p.Step();
  EXPECT_TRUE(p.input.pointerHeld());
  EXPECT_EQ(p.input.pointerPosition(), Vec2(100, 25));
  p.Step();  // frame 3: the move
  EXPECT_EQ(p.input.pointerPosition(), Vec2(200, 100));
  for (int i = 0; i < 4; ++i) p.Step();  // frames 4..7 (0.08..0.14 s): release due at 0.16 s
  EXPECT_TRUE(p.input.pointerHeld());
  EXPECT_FALSE(p.player.finished());
  p.Step();  // frame 8 = 0.16 s
  EXPECT_TRUE(p.input.pointerUp());
  EXPECT_TRUE(p.player.finished());
  EXPECT_EQ(p.player.counts().presses, 1);
  EXPECT_EQ(p.player.counts().releases, 1);
}

TEST(ScriptPlayback, AtWaitsForAnAbsoluteFrameAndBackLastsOneFrame) {
  Playback p("at 5f\nback\n");
  // These five steps are frames 0 to 4, so the step after the loop is frame 5, when the key goes
  // down.
  for (int i = 0; i < 5; ++i) {
    p.Step();
    EXPECT_FALSE(p.input.keyDown(Key::Back)) << "frame " << i;
  }
  p.Step();
  EXPECT_TRUE(p.input.keyDown(Key::Back));
  p.Step();
  // The script has no release for "back"; the player lets the key go by itself one frame later.
  EXPECT_FALSE(p.input.keyHeld(Key::Back));
  EXPECT_TRUE(p.player.finished());
}

TEST(ScriptPlayback, AimPressesThenDragsNextFrameAndFireReleases) {
  Playback p("aim 90 3\nwait 2f\nfire\n");
  float seenYaw = 0, seenDistance = 0;
  // The mapper turns yaw and distance into a press point and a drag point, both in viewport
  // coordinates, which the player then scales to pixels.
  p.player.SetAimMapper([&](float yaw, float distance, Vec2& press, Vec2& drag) {
    seenYaw = yaw;
    seenDistance = distance;
    press = {0.5f, 0.5f};
    drag = {0.25f, 0.5f};
    return true;
  });
  p.Step();
  EXPECT_TRUE(p.input.pointerDown());
  EXPECT_EQ(p.input.pointerPosition(), Vec2(100, 50));
  EXPECT_FLOAT_EQ(seenYaw, 90);
  EXPECT_FLOAT_EQ(seenDistance, 3);
  // The drag is held back to frame 1 so that the press is seen at its own position first; 0.25 *
  // 200 puts it at x = 50.
  p.Step();
  EXPECT_EQ(p.input.pointerPosition(), Vec2(50, 50));
  p.Step();
  // This is frame 3. The two-frame wait counts from the drag on frame 1, not from the press on
  // frame 0, and pointerUp is true only on the frame of the release.
  p.Step();
  EXPECT_TRUE(p.input.pointerUp());
  EXPECT_EQ(p.player.counts().fires, 1);
}

TEST(ScriptPlayback, AimWithoutAPlayerIsSkippedWithAWarning) {
  LogCapture log;
  // No aim mapper is set here, so the aim cannot be turned into a press, and the fire then has no
  // held aim to release.
  Playback p("aim 10\nfire\n");
  p.Step();
  EXPECT_FALSE(p.input.pointerDown());
  // Both warnings appear after a single step: a skipped command takes no frame, and playback goes
  // straight on to the next one.
  EXPECT_EQ(log.Count(LogLevel::Warning, "t:1: 'aim' skipped"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "t:2: 'fire' skipped"), 1);
  EXPECT_EQ(p.player.counts().skipped, 2);
}

}  // namespace
}  // namespace engine
