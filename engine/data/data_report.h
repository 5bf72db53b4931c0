// DataReport: the problems found while reading data files. Each problem names the file, the path
// of the value inside it ("objects[3].components[1].waypoints[0].position") and the reason; it is
// logged as one warning line when added and kept so callers and tests can inspect it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct DataIssue {
  std::string file;    // the file or resource path the value came from
  std::string path;    // where in the file; empty for the file as a whole
  std::string reason;  // what is wrong, in plain words
  // "file: path: reason" (empty parts left out).
  std::string ToString() const;
};

class DataReport {
 public:
  // Records a problem and logs it as one warning line.
  void Add(std::string file, std::string path, std::string reason);
  const std::vector<DataIssue>& issues() const { return issues_; }
  bool empty() const { return issues_.empty(); }
  size_t size() const { return issues_.size(); }
  // The first issue whose path equals `path`, or null.
  const DataIssue* FindPath(std::string_view path) const;
  // How many issues mention `text` in their path or reason.
  int Count(std::string_view text) const;
  void Clear() { issues_.clear(); }

 private:
  std::vector<DataIssue> issues_;
};

}  // namespace engine
