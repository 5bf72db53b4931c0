// PlayerDataUtil: the game's typed access to the persistent key-value store, every key prefixed
// with "PlayerData:". Booleans are stored as integers (1 true, anything else false).
#pragma once

#include "engine/platform/kv_store.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace trickshot {

class PlayerDataUtil {
 public:
  static constexpr std::string_view kPrefix = "PlayerData:";
  static std::string Key(std::string_view key) { return std::string(kPrefix) + std::string(key); }

  // Every write of this thread while the result lives is saved in one transaction when it ends
  // (reads see the new values at once): one event that changes several keys, a win for instance,
  // is saved whole or not at all.
  //   { auto together = PlayerDataUtil::SaveTogether(); ...Set...; }
  static engine::KeyValueStore::WriteGroup SaveTogether();

  static bool GetBool(std::string_view key, bool defaultValue);
  static void SetBool(std::string_view key, bool value);
  static int GetInt(std::string_view key, int defaultValue);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float defaultValue);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, const std::string& defaultValue);
  static void SetString(std::string_view key, const std::string& value);

  // A record stored as its JSON text; the default's text stands in for a missing key, and text that
  // does not parse as a T gives the default (with a warning).
  template <class T>
  static T GetObject(std::string_view key, const T& defaultValue) {
    std::string text = GetString(key, nlohmann::json(defaultValue).dump());
    try {
      return nlohmann::json::parse(text).get<T>();
    } catch (const std::exception& e) {
      WarnBadObject(key, e.what());
      return defaultValue;
    }
  }
  template <class T>
  static void SetObject(std::string_view key, const T& value) {
    SetString(key, nlohmann::json(value).dump());
  }

 private:
  static void WarnBadObject(std::string_view key, const char* reason);
};

}  // namespace trickshot
