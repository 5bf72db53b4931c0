/*
 * Turns script text into a checked list of commands and plays that list into an InputState frame
 * by frame. LoadInputScript bounds the file size and passes the text to ParseInputScript, which
 * checks words, numbers and limits line by line. ScriptedInputPlayer walks the result with one
 * cursor, running commands until a wait, or an aim whose drag belongs to the next frame, ends the
 * frame's work. Update is meant to run once per frame with rising frame and time values, and it
 * finishes an earlier back press or aim before it starts new commands.
 */
#include "engine/platform/scripted_input.h"

#include "engine/core/log.h"
#include "engine/platform/input.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace engine {

namespace {

// Carriage returns count as blanks, so files with Windows line ends parse the same. The words are
// views into the text behind `line` and are valid only as long as that text is.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole word must be one finite number, so '0.5x' and 'inf' fail. `out` may have been changed
// even when this returns false.
bool ParseNumber(std::string_view word, double& out) {
  const char* begin = word.data();
  const char* end = begin + word.size();
  // from_chars does not accept a leading plus, so it is dropped: '+45' reads as 45.
  if (begin != end && *begin == '+') ++begin;
#if defined(__cpp_lib_to_chars)
  auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
#else
  // A standard library without from_chars for floating point (the browser build's): strtod in
  // the "C" locale, refusing what from_chars would (space, hex, inf and nan words).
  const std::string text(begin, end);
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.') ||
      text.find_first_of("xXiInN") != std::string::npos)
    return false;
  char* stop = nullptr;
  out = std::strtod(text.c_str(), &stop);
  return stop == text.c_str() + text.size() && std::isfinite(out);
#endif
}

// "0.5s" -> seconds, "10f" -> frames.
bool ParseDuration(std::string_view word, bool& frames, double& value) {
  if (word.size() < 2) return false;
  const char unit = word.back();
  if (unit != 's' && unit != 'f') return false;
  frames = unit == 'f';
  if (!ParseNumber(word.substr(0, word.size() - 1), value) || value < 0) return false;
  // '10.5f' is refused here, while '10.0f' passes as 10 frames.
  if (frames && value != std::floor(value)) return false;
  return true;
}

// Reads at most `limit` + 1 bytes, so an endless file (a device, a pipe) cannot exhaust memory.
bool ReadAtMost(std::ifstream& in, size_t limit, std::string& out) {
  out.clear();
  // Whole pieces are appended until the size passes `limit`. With a limit of 1 MiB that is 64
  // pieces and at most one more, 1064960 bytes, and a size above `limit` tells the caller that the
  // file is too long.
  char buffer[16384];
  while (out.size() <= limit && in.read(buffer, sizeof buffer).gcount() > 0) out.append(buffer, size_t(in.gcount()));
  // A short last piece sets the eof and fail bits but not bad, so reaching the end of the file
  // counts as success.
  return !in.bad();
}

}  // namespace

bool ParseInputScript(std::string_view text, std::string_view fileName, InputScript& out, std::string& error) {
  out = {};
  InputScript script;
  script.file = std::string(fileName);
  int lineNumber = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& reason) {
    error = fmt::format("{}:{}: {}", fileName, lineNumber, reason);
    return false;
  };
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto w = Words(line);
    if (w.empty()) {
      // This is the last line. A text that ends in a newline gives one more, empty line, which
      // ends the loop here.
      if (end == text.size()) break;
      continue;
    }
    ScriptCommand c;
    c.line = lineNumber;
    const std::string_view verb = w[0];
    auto expectArgs = [&](size_t lo, size_t hi, const char* usage) -> bool {
      if (w.size() - 1 < lo || w.size() - 1 > hi) return fail(fmt::format("'{}' expects {}", verb, usage));
      return true;
    };
    if (verb == "press" || verb == "move") {
      if (!expectArgs(2, 2, "two viewport coordinates, as in 'press 0.50 0.62'")) return false;
      double x = 0, y = 0;
      if (!ParseNumber(w[1], x) || !ParseNumber(w[2], y))
        return fail(fmt::format("'{} {}' are not numbers", w[1], w[2]));
      if (x < 0 || x > 1 || y < 0 || y > 1)
        return fail(fmt::format("point ({}, {}) lies outside the viewport (each coordinate 0..1)", w[1], w[2]));
      c.kind = verb == "press" ? ScriptCommand::Kind::Press : ScriptCommand::Kind::Move;
      c.point = {float(x), float(y)};
    } else if (verb == "release" || verb == "back" || verb == "fire") {
      if (!expectArgs(0, 0, "nothing after it")) return false;
      c.kind = verb == "release" ? ScriptCommand::Kind::Release
               : verb == "back"  ? ScriptCommand::Kind::Back
                                 : ScriptCommand::Kind::Fire;
    } else if (verb == "wait" || verb == "at") {
      if (!expectArgs(1, 1, "a time like '0.5s' or a frame count like '10f'")) return false;
      bool frames = false;
      if (!ParseDuration(w[1], frames, c.value))
        return fail(fmt::format("'{}' is not a time like '0.5s' or a whole frame count like '10f'", w[1]));
      // The limit follows the unit. It also keeps a frame count well inside int64_t, to which
      // Update casts it.
      if (c.value > (frames ? kMaxScriptFrames : kMaxScriptSeconds))
        return fail(fmt::format("'{}' is longer than a script may wait ({} s or {} frames)", w[1], kMaxScriptSeconds,
                                kMaxScriptFrames));
      if (verb == "wait") c.kind = frames ? ScriptCommand::Kind::WaitFrames : ScriptCommand::Kind::WaitSeconds;
      else c.kind = frames ? ScriptCommand::Kind::AtFrame : ScriptCommand::Kind::AtSeconds;
    } else if (verb == "aim") {
      if (!expectArgs(1, 2, "a yaw in degrees and an optional drag distance, as in 'aim 45 2.5'")) return false;
      double yaw = 0, dist = 2;
      if (!ParseNumber(w[1], yaw)) return fail(fmt::format("yaw '{}' is not a number", w[1]));
      if (std::fabs(yaw) > kMaxScriptYaw)
        return fail(fmt::format("yaw '{}' is outside -{}..{} degrees", w[1], kMaxScriptYaw, kMaxScriptYaw));
      if (w.size() == 3 && (!ParseNumber(w[2], dist) || dist <= 0))
        return fail(fmt::format("drag distance '{}' is not a positive number", w[2]));
      // Without a second argument `dist` is still 2, which passes this test, so the message's w[2]
      // is read only when it exists.
      if (dist > kMaxScriptDragDistance)
        return fail(fmt::format("drag distance '{}' is longer than {} world units", w[2], kMaxScriptDragDistance));
      c.kind = ScriptCommand::Kind::Aim;
      c.value = yaw;
      c.distance = float(dist);
    } else {
      return fail(fmt::format("unknown command '{}' (expected press, move, release, back, wait, at, aim or fire)", verb));
    }
    script.commands.push_back(c);
    if (end == text.size()) break;
  }
  out = std::move(script);
  return true;
}

bool LoadInputScript(const std::filesystem::path& file, InputScript& out, std::string& error) {
  out = {};
  auto fail = [&](std::string_view reason) {
    error = fmt::format("{}:0: {}", file.string(), reason);
    return false;
  };
  std::error_code code;
  // On some systems a directory opens as a stream and fails only when read, so it is tested first.
  // With the error code overload a missing path does not throw; it gives false and fails at the
  // open below.
  if (std::filesystem::is_directory(file, code)) return fail("is a directory, not a script file");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("the script file cannot be opened");
  std::string text;
  if (!ReadAtMost(in, kMaxScriptBytes, text)) return fail("the script file cannot be read");
  if (text.size() > kMaxScriptBytes)
    return fail(fmt::format("the script is larger than {} bytes, the most a script may hold", kMaxScriptBytes));
  return ParseInputScript(text, file.string(), out, error);
}

ScriptedInputPlayer::ScriptedInputPlayer(InputScript script) : script_(std::move(script)) {}

void ScriptedInputPlayer::Update(InputState& input, int64_t frame, double seconds, const Vec2& screen) {
  started_ = true;
  // Done before the command loop, so 'back', 'wait 1f', 'back' gives a release and then a fresh
  // press on the second frame.
  if (backHeld_) {  // a back press lasts one frame
    input.KeyReleased(Key::Back);
    backHeld_ = false;
  }
  // The second half of an aim. It goes out before further commands, so a 'fire' right after 'aim'
  // releases at the dragged point, one frame after the press.
  if (hasPendingDrag_) {
    pointer_ = pendingDrag_;
    input.PointerMoved(InputState::kMouse, pointer_);
    hasPendingDrag_ = false;
  }
  auto toPixels = [&](const Vec2& viewport) { return viewport * screen; };
  while (next_ < script_.commands.size()) {
    if (waiting_) {
      // A limit of -1 is unused and drops out. The 1e-9 absorbs rounding: a wait until 0.5 s ends
      // at 0.4999999999 s instead of a frame later. A time already past falls through, and the
      // next command runs in this same frame.
      if ((waitFrame_ >= 0 && frame < waitFrame_) || (waitSeconds_ >= 0 && seconds + 1e-9 < waitSeconds_)) return;
      waiting_ = false;
      waitFrame_ = -1;
      waitSeconds_ = -1;
    }
    // The cursor moves on before the command runs, so neither a skipped command nor an aim that
    // returns early is run twice.
    const ScriptCommand& c = script_.commands[next_++];
    switch (c.kind) {
      case ScriptCommand::Kind::Press:
        pointer_ = toPixels(c.point);
        input.PointerPressed(InputState::kMouse, pointer_);
        ++counts_.presses;
        break;
      case ScriptCommand::Kind::Move:
        pointer_ = toPixels(c.point);
        input.PointerMoved(InputState::kMouse, pointer_);
        ++counts_.moves;
        break;
      case ScriptCommand::Kind::Release:
        input.PointerReleased(InputState::kMouse, pointer_);
        ++counts_.releases;
        break;
      case ScriptCommand::Kind::Back:
        input.KeyPressed(Key::Back);
        backHeld_ = true;
        ++counts_.backs;
        break;
      case ScriptCommand::Kind::WaitSeconds:
        // Waits count from the frame that reaches them: at 2.0 s, 'wait 0.5s' resumes on the first
        // frame at or after 2.5 s. The next turn of the loop does the holding, so a wait at the
        // very end of a script delays nothing and finished() does not count it.
        waiting_ = true;
        waitSeconds_ = seconds + c.value;
        break;
      case ScriptCommand::Kind::WaitFrames:
        waiting_ = true;
        waitFrame_ = frame + int64_t(c.value);
        break;
      case ScriptCommand::Kind::AtSeconds:
        waiting_ = true;
        waitSeconds_ = c.value;
        break;
      case ScriptCommand::Kind::AtFrame:
        waiting_ = true;
        waitFrame_ = int64_t(c.value);
        break;
      case ScriptCommand::Kind::Aim: {
        Vec2 press, drag;
        // A skipped aim leaves the pointer alone, so the 'fire' after it is skipped as well unless
        // some press is held.
        if (!aimMapper_ || !aimMapper_(float(c.value), c.distance, press, drag)) {
          Log::Warning("{}:{}: 'aim' skipped: nothing in the scene can aim yet", script_.file, c.line);
          ++counts_.skipped;
          break;
        }
        // Press now and drag next frame, as a finger would: the game reads the press point
        // on the frame the pointer goes down.
        pointer_ = toPixels(press);
        input.PointerPressed(InputState::kMouse, pointer_);
        pendingDrag_ = toPixels(drag);
        hasPendingDrag_ = true;
        ++counts_.aims;
        // Leaves the commands after the aim for the next frame, even without a wait between them.
        return;
      }
      case ScriptCommand::Kind::Fire:
        if (!input.pointerHeld()) {
          Log::Warning("{}:{}: 'fire' skipped: no aimed press is held", script_.file, c.line);
          ++counts_.skipped;
          break;
        }
        input.PointerReleased(InputState::kMouse, pointer_);
        ++counts_.fires;
        break;
    }
  }
}

}  // namespace engine
