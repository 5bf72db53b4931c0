// The check every test program runs over the engine's log: a warning or error line logged during
// a test fails that test unless the test set out to read the log (it held a LogCapture then).
// Lines logged outside any test (suite set-up, static objects) fail the program at its end.
// Suites built with LOG_ERRORS_ONLY (cmake/Trickshot.cmake) check error lines only.
#pragma once

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace trickshot::testing_support {

class LogCheck : public ::testing::EmptyTestEventListener, public engine::LogSink {
 public:
  // Checks lines at `least` and above (Warning or Error).
  explicit LogCheck(engine::LogLevel least);
  ~LogCheck() override;
  LogCheck(const LogCheck&) = delete;
  LogCheck& operator=(const LogCheck&) = delete;

  void Write(engine::LogLevel level, std::string_view line) override;
  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;

  // The lines logged outside every test, as "[level] text".
  std::vector<std::string> OutsideTests() const;

 private:
  mutable std::mutex mutex_;
  engine::LogLevel least_;
  bool inTest_ = false;
  std::vector<std::string> inTestLines_;
  std::vector<std::string> outsideLines_;
};

}  // namespace trickshot::testing_support
