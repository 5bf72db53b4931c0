/*
 * Forwards typed reads and writes to the default key-value store, passing each key through Key
 * first, so callers give bare names. The getters leave a missing key to the store by handing it
 * the caller's default, and GetObject and SetObject in the header build on the string pair.
 */
#include "src/game/player_data_util.h"

#include "engine/core/log.h"
#include "engine/platform/kv_store.h"

namespace trickshot {

namespace {
engine::KeyValueStore& Store() { return engine::KeyValueStore::Default(); }
}  // namespace

engine::KeyValueStore::WriteGroup PlayerDataUtil::SaveTogether() { return engine::KeyValueStore::WriteGroup(Store()); }

bool PlayerDataUtil::GetBool(std::string_view key, bool defaultValue) {
  // The default is turned into 1 or 0 so that it passes the same test as a stored value; a stored
  // 2 reads as false even with a default of true.
  return Store().GetInt(Key(key), defaultValue ? 1 : 0) == 1;
}
void PlayerDataUtil::SetBool(std::string_view key, bool value) { Store().SetInt(Key(key), value ? 1 : 0); }
int PlayerDataUtil::GetInt(std::string_view key, int defaultValue) { return Store().GetInt(Key(key), defaultValue); }
void PlayerDataUtil::SetInt(std::string_view key, int value) { Store().SetInt(Key(key), value); }
float PlayerDataUtil::GetFloat(std::string_view key, float defaultValue) {
  return Store().GetFloat(Key(key), defaultValue);
}
void PlayerDataUtil::SetFloat(std::string_view key, float value) { Store().SetFloat(Key(key), value); }
std::string PlayerDataUtil::GetString(std::string_view key, const std::string& defaultValue) {
  return Store().GetString(Key(key), defaultValue);
}
void PlayerDataUtil::SetString(std::string_view key, const std::string& value) {
  Store().SetString(Key(key), value);
}
void PlayerDataUtil::WarnBadObject(std::string_view key, const char* reason) {
  engine::Log::Warning("Stored value of {} is not readable ({}); using the default", Key(key), reason);
}

}  // namespace trickshot
