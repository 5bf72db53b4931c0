// The level names of a shipped funnel in play order ("Levels/L03" -> "L03"), read from the funnel
// file, so the level suites cover every level the funnel lists.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace trickshot::levels {

inline std::vector<std::string> FunnelLevelNames(const std::string& funnelName) {
  const char* source = std::getenv("TRICKSHOT_SOURCE_DIR");
  const std::filesystem::path root = source ? std::filesystem::path(source) : std::filesystem::current_path();
  std::ifstream in(root / "assets" / "Funnels" / (funnelName + ".json"));
  const nlohmann::json funnel = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> names;
  if (!funnel.is_object() || !funnel.contains("levels") || !funnel["levels"].is_array()) return names;
  for (const nlohmann::json& entry : funnel["levels"]) {
    const std::string path = entry.is_string() ? entry.get<std::string>() : std::string();
    names.push_back(path.substr(path.rfind('/') + 1));
  }
  return names;
}

inline std::vector<std::string> FunnelCLevelNames() { return FunnelLevelNames("C"); }

inline int FunnelCLevelCount() { return int(FunnelCLevelNames().size()); }

// The places of the boss funnel's own levels: the fifth of every chapter of five.
inline std::vector<int> FunnelBBossIndices() {
  std::vector<int> indices;
  const int count = int(FunnelLevelNames("B").size());
  for (int i = 4; i < count; i += 5) indices.push_back(i);
  return indices;
}

}  // namespace trickshot::levels
