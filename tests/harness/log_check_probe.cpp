// Cases for the log check, each run alone by log_check_test.cpp: some log what no test captured
// and must fail, the others must pass.
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

TEST(Probe, UncapturedError) { Log::Error("probe: the error nobody captured"); }

TEST(Probe, UncapturedWarning) { Log::Warning("probe: the warning nobody captured"); }

TEST(Probe, WarningAfterTheCaptureEnded) {
  {
    LogCapture log;
    Log::Warning("probe: the captured warning");
    EXPECT_EQ(log.Count(LogLevel::Warning, "probe: the captured warning"), 1);
  }
  Log::Warning("probe: the warning after the capture");
}

TEST(Probe, CapturedLines) {
  LogCapture log;
  Log::Error("probe: the captured error");
  Log::Warning("probe: the captured warning");
  EXPECT_EQ(log.Count(LogLevel::Error, "probe: the captured error"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "probe: the captured warning"), 1);
}

TEST(Probe, InformationOnly) { Log::Info("probe: information is never a fault"); }

// With TRICKSHOT_PROBE_LOG_OUTSIDE set, a warning is logged in the global set-up, outside every test.
class LoggingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { Log::Warning("probe: the warning outside every test"); }
};

const bool kEnvironmentAdded = [] {
  if (std::getenv("TRICKSHOT_PROBE_LOG_OUTSIDE")) ::testing::AddGlobalTestEnvironment(new LoggingEnvironment);
  return true;
}();

}  // namespace
