/*
 * Sorts log lines by whether a test is running: Write, called as a log sink, files each line it
 * keeps, OnTestStart begins a new list, and OnTestEnd turns that list into a failure of the test.
 */
#include "tests/support/log_check.h"

#include <fmt/format.h>

namespace trickshot::testing_support {

LogCheck::LogCheck(engine::LogLevel least) : least_(least) { engine::Log::AddSink(this); }
LogCheck::~LogCheck() { engine::Log::RemoveSink(this); }

void LogCheck::Write(engine::LogLevel level, std::string_view line) {
  // Info lines are dropped whatever least_ is, and while an engine::LogCapture is active no line
  // is kept.
  if (int(level) < int(least_) || level == engine::LogLevel::Info || engine::LogCapture::AnyActive()) return;
  std::lock_guard lock(mutex_);
  (inTest_ ? inTestLines_ : outsideLines_).push_back(fmt::format("[{}] {}", engine::ToString(level), line));
}

void LogCheck::OnTestStart(const ::testing::TestInfo&) {
  std::lock_guard lock(mutex_);
  inTest_ = true;
  inTestLines_.clear();
}

void LogCheck::OnTestEnd(const ::testing::TestInfo&) {
  std::vector<std::string> lines;
  {
    // The lines are taken under the lock but reported after it is released, so logging while the
    // failure is reported cannot deadlock.
    std::lock_guard lock(mutex_);
    inTest_ = false;
    lines.swap(inTestLines_);
  }
  if (lines.empty()) return;
  std::string text;
  for (const std::string& l : lines) text += "\n  " + l;
  ADD_FAILURE() << lines.size()
                << " line(s) were logged that the test did not capture; fix their cause, or "
                   "hold an engine::LogCapture and check the lines the test expects:"
                << text;
}

std::vector<std::string> LogCheck::OutsideTests() const {
  std::lock_guard lock(mutex_);
  return outsideLines_;
}

}  // namespace trickshot::testing_support
