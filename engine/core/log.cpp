/*
 * Every line funnels through one write function, which prints it on the console when its level is
 * high enough and then hands it to each registered sink. A single lazily built state holds the
 * switches, the sink list and its mutex. A capture is a sink that registers itself for its own
 * lifetime and keeps the lines under a separate mutex, so it can be read while other threads log.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>

namespace engine {

namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LogSink*> sinks;
  std::atomic<bool> console{true};
  std::atomic<int> consoleLevel{int(LogLevel::Info)};
#ifdef TRICKSHOT_DEVELOPMENT
  std::atomic<bool> development{true};
#else
  std::atomic<bool> development{false};
#endif
  std::shared_ptr<spdlog::logger> logger;

  // Runs once, from the function-local static in State(); spdlog refuses a second logger
  // registered under the same name.
  LogState() {
    logger = spdlog::stderr_color_mt("trickshot");
    logger->set_pattern("%^[%l]%$ %v");
    // Lets spdlog pass everything, so consoleLevel alone decides what is printed.
    logger->set_level(spdlog::level::trace);
  }
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Detail: return "detail";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view line) {
  LogState& s = State();
  if (s.console && int(level) >= s.consoleLevel) {
    switch (level) {
      case LogLevel::Detail: s.logger->debug("{}", line); break;
      case LogLevel::Info: s.logger->info("{}", line); break;
      case LogLevel::Warning: s.logger->warn("{}", line); break;
      case LogLevel::Error: s.logger->error("{}", line); break;
    }
  }
  // Sinks are called from a copy, outside the lock: a sink that logs, adds or removes sinks would
  // otherwise deadlock on this non-recursive mutex.
  std::vector<LogSink*> sinks;
  {
    std::lock_guard lock(s.mutex);
    sinks = s.sinks;
  }
  for (LogSink* sink : sinks) sink->Write(level, line);
}

bool Log::Development() { return State().development; }
void Log::SetDevelopment(bool on) { State().development = on; }
void Log::SetConsole(bool on) { State().console = on; }
void Log::SetConsoleLevel(LogLevel level) { State().consoleLevel = int(level); }
LogLevel Log::ConsoleLevel() { return LogLevel(State().consoleLevel.load()); }

void Log::AddSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  State().sinks.push_back(sink);
}

// Drops every registration of the sink, and does nothing if it was not added.
void Log::RemoveSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  auto& sinks = State().sinks;
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

namespace {
// A count, not a flag, because captures may overlap.
std::atomic<int> liveCaptures{0};
}  // namespace

LogCapture::LogCapture() {
  ++liveCaptures;
  Log::AddSink(this);
}
LogCapture::~LogCapture() {
  Log::RemoveSink(this);
  --liveCaptures;
}

bool LogCapture::AnyActive() { return liveCaptures > 0; }

void LogCapture::Write(LogLevel level, std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(line)});
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Counts lines, not occurrences: a line holding the text twice adds one, and an empty text matches
// every line.
int LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return int(std::count_if(lines_.begin(), lines_.end(),
                           [&](const Line& l) { return l.text.find(text) != std::string::npos; }));
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  return int(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.level == level && l.text.find(text) != std::string::npos;
  }));
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace engine
