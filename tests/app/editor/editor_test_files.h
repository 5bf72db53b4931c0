// Files the editor suites read: the repository's folder and a file's whole text.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace trickshot::editor {

inline std::filesystem::path SourceDir() {
  const char* s = std::getenv("TRICKSHOT_SOURCE_DIR");
  return s ? std::filesystem::path(s) : std::filesystem::current_path();
}

inline std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace trickshot::editor
