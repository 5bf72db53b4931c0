// Crash reports: a child process that dies of a bad memory access, or of an exception nothing
// caught, leaves a readable report naming the function that crashed; the next start logs it.
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "src/services/crash_reporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace trickshot {
namespace {

namespace fs = std::filesystem;

// The functions a report must name. Kept out of line so they are frames of their own; the bad
// write is kept from the sanitizers, which would stop the child before the fault does.
[[gnu::noinline, gnu::no_sanitize_address, gnu::no_sanitize_undefined]] void WriteThroughANullPointerForTheReport(
    volatile int* where) {
  *where = 42;
}
[[gnu::noinline]] void ThrowNothingCatchesForTheReport() { throw std::runtime_error("the level file vanished"); }
// A thread of its own, where no handler (not even the test framework's) can catch it.
void* ThrowOnAThread(void*) {
  ThrowNothingCatchesForTheReport();
  return nullptr;
}
void ThrowUncaught() {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &ThrowOnAThread, nullptr) == 0) pthread_join(thread, nullptr);
}

struct CrashCase {
  const char* name;
  void (*crash)();
  int signal;              // what the child dies of
  const char* reason;      // in the report
  const char* function;    // named by the trace
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashReporterTest : public ::testing::TestWithParam<CrashCase> {
 protected:
  fs::path folder = fs::temp_directory_path() / ("trickshot-crash-" + std::to_string(::getpid()) + "-" + GetParam().name);
  void SetUp() override { fs::remove_all(folder); }
  void TearDown() override {
    fs::remove_all(folder);
    engine::DataPaths::SetDataDirectory({});
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_P(CrashReporterTest, AChildThatCrashesLeavesAReadableReportNamingTheCrashingFunction) {
  const CrashCase& c = GetParam();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CrashReporter::Install(folder / CrashReporter::kFolder);
    c.crash();
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die of its crash";
  EXPECT_EQ(WTERMSIG(status), c.signal);

  std::vector<fs::path> reports;
  for (const auto& e : fs::directory_iterator(folder / CrashReporter::kFolder)) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = Read(reports[0]);
  EXPECT_NE(report.find("Trickshot crash report"), std::string::npos) << report;
  EXPECT_NE(report.find(c.reason), std::string::npos) << report;
  EXPECT_NE(report.find(c.function), std::string::npos) << "the trace names the crashing function:\n" << report;
  EXPECT_NE(report.find("crash_reporter_test.cpp"), std::string::npos) << "with its source file:\n" << report;

  // The next start: the report is waiting.
  engine::DataPaths::SetDataDirectory(folder);
  engine::LogCapture log;
  EXPECT_EQ(CrashReporter::LogWaitingReports(), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "A crash report is waiting"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReporterTest,
    ::testing::Values(CrashCase{"BadMemoryAccess", [] { WriteThroughANullPointerForTheReport(nullptr); }, SIGSEGV,
                                "SIGSEGV", "WriteThroughANullPointerForTheReport"},
                      CrashCase{"UncaughtException", &ThrowUncaught, SIGABRT,
                                "uncaught exception: the level file vanished", "ThrowNothingCatchesForTheReport"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace trickshot
