// The engine's log: three levels of plain text lines (information, warning, error) and detail
// lines beneath them: the step-by-step trace of a run, and development-only lines that are dropped
// unless the development switch is on. Sinks receive every line that passes; the console
// (standard error) prints from information up unless asked for detail (a verbose run). Tests
// attach a LogCapture to read what was logged.
#pragma once

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Detail, Info, Warning, Error };

const char* ToString(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view line) = 0;
};

class Log {
 public:
  static void Write(LogLevel level, std::string_view line);

  // A trace line: what a run did step by step (loads, service calls); the console shows it only
  // when verbose.
  template <class... Args>
  static void Detail(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Detail, fmt::format(f, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void Info(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void Warning(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void Error(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
  }
  // A detail line that only development builds (or a switched-on log) write.
  template <class... Args>
  static void Dev(fmt::format_string<Args...> f, Args&&... args) {
    if (Development()) Write(LogLevel::Detail, fmt::format(f, std::forward<Args>(args)...));
  }

  // The development switch: on by default in development builds.
  static bool Development();
  static void SetDevelopment(bool on);
  // Console output (standard error); on by default. Tests and tools may silence it.
  static void SetConsole(bool on);
  // The least level the console prints (sinks get everything); Info by default, Detail for a
  // verbose run.
  static void SetConsoleLevel(LogLevel level);
  static LogLevel ConsoleLevel();

  static void AddSink(LogSink* sink);
  static void RemoveSink(LogSink* sink);
};

// Collects every line logged while it lives. A test that holds one has set out to read the log:
// the test harness's check for unexpected warnings and errors leaves the lines logged while any
// capture lives to that test.
class LogCapture : public LogSink {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Write(LogLevel level, std::string_view line) override;
  std::vector<Line> Lines() const;
  // How many lines contain `text` (at `level`, or at any level).
  int Count(std::string_view text) const;
  int Count(LogLevel level, std::string_view text) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  void Clear();
  // Whether any capture is attached now.
  static bool AnyActive();

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace engine
