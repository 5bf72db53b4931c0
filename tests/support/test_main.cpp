// The main of every test program: GoogleTest with the log check (tests/support/log_check.h).
#include "tests/support/log_check.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The listener list owns what it is given; the check is released before the program ends so
  // that it outlives every test and reports the lines logged outside them below.
#ifdef TRICKSHOT_LOG_CHECK_ERRORS_ONLY
  auto* check = new trickshot::testing_support::LogCheck(engine::LogLevel::Error);
#else
  auto* check = new trickshot::testing_support::LogCheck(engine::LogLevel::Warning);
#endif
  ::testing::UnitTest::GetInstance()->listeners().Append(check);
  int result = RUN_ALL_TESTS();
  const auto outside = check->OutsideTests();
  if (!outside.empty()) {
    std::fprintf(stderr, "%zu line(s) were logged outside every test:\n", outside.size());
    for (const auto& line : outside) std::fprintf(stderr, "  %s\n", line.c_str());
    result = 1;
  }
  delete ::testing::UnitTest::GetInstance()->listeners().Release(check);
  return result;
}
