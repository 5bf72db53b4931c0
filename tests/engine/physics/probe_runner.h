// Runs a determinism probe program and reads the pose hash it prints.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace engine::test {

inline std::string HashText(uint64_t h) {
  char text[32];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

// The first line the program prints, or a reason when it cannot be run.
inline std::string RunProbe(const char* command) {
  FILE* pipe = popen(command, "r");
  if (!pipe) return "cannot start the probe";
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  if (!read || status != 0) return "probe failed";
  std::string out = line;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace engine::test
