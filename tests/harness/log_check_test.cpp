// The log check in every test program's main: a warning or error that no test captured fails the
// test that logged it (with the line in the failure), captured lines and information do not, and
// a line logged outside every test fails the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProbeRun {
  int exitCode = -1;
  std::string output;
};

ProbeRun RunProbe(const std::string& filter, const std::string& environment = "") {
  const std::string command = environment + " '" TRICKSHOT_LOG_CHECK_PROBE "' --gtest_filter=" + filter + " 2>&1";
  ProbeRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct Case {
  const char* test;
  bool fails;
  const char* reported;  // the line the failure names ("" when it passes)
};

TEST(LogCheck, FailsATestOnTheLinesItDidNotCapture) {
  const Case cases[] = {
      {"Probe.UncapturedError", true, "[error] probe: the error nobody captured"},
      {"Probe.UncapturedWarning", true, "[warning] probe: the warning nobody captured"},
      {"Probe.WarningAfterTheCaptureEnded", true, "[warning] probe: the warning after the capture"},
      {"Probe.CapturedLines", false, ""},
      {"Probe.InformationOnly", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    const ProbeRun run = RunProbe(c.test);
    EXPECT_EQ(run.exitCode, c.fails ? 1 : 0) << run.output;
    if (c.fails) {
      EXPECT_NE(run.output.find(std::string("[  FAILED  ] ") + c.test), std::string::npos) << run.output;
      EXPECT_NE(run.output.find(std::string("\n  ") + c.reported), std::string::npos) << run.output;
    }
    for (const char* captured : {"\n  [error] probe: the captured", "\n  [warning] probe: the captured"})
      EXPECT_EQ(run.output.find(captured), std::string::npos) << "captured lines are not reported\n" << run.output;
  }
}

TEST(LogCheck, FailsTheProgramOnALineOutsideEveryTest) {
  const ProbeRun run = RunProbe("Probe.InformationOnly", "TRICKSHOT_PROBE_LOG_OUTSIDE=1");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("logged outside every test:\n  [warning] probe: the warning outside every test"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << "the test itself passed\n" << run.output;
}

}  // namespace
