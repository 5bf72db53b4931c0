/*
 * Collects data problems in the order they are added and logs each one as it is stored. Formatting
 * leaves out empty parts, so an issue without a path reads "file: reason".
 */
#include "engine/data/data_report.h"

#include "engine/core/log.h"

namespace engine {

std::string DataIssue::ToString() const {
  if (file.empty() && path.empty()) return reason;
  if (file.empty()) return fmt::format("{}: {}", path, reason);
  if (path.empty()) return fmt::format("{}: {}", file, reason);
  return fmt::format("{}: {}: {}", file, path, reason);
}

void DataReport::Add(std::string file, std::string path, std::string reason) {
  issues_.push_back(DataIssue{std::move(file), std::move(path), std::move(reason)});
  Log::Warning("Data: {}", issues_.back().ToString());
}

const DataIssue* DataReport::FindPath(std::string_view path) const {
  for (const DataIssue& issue : issues_)
    if (issue.path == path) return &issue;
  return nullptr;
}

// Counts an issue once even when both its path and reason contain the text. The match is
// case-sensitive, and empty text matches every issue.
int DataReport::Count(std::string_view text) const {
  int n = 0;
  for (const DataIssue& issue : issues_)
    if (issue.path.find(text) != std::string::npos || issue.reason.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
