/*
 * Holds one process-wide table of float accessors and one of colour accessors, both guarded by a
 * single mutex. Registering and finding build the same "Type.property" key, so the two names must
 * match exactly, including case.
 */
#include "engine/anim/property_binding.h"

#include <map>
#include <mutex>
#include <string>

namespace engine {

namespace {
struct Registry {
  std::mutex mutex;
  // Keyed by "Type.property"; node-based, so found pointers stay valid when others are added.
  std::map<std::string, FloatPropertyAccess, std::less<>> floats;
  std::map<std::string, ColorPropertyAccess, std::less<>> colors;
};

Registry& TheRegistry() {
  // Built on first use, so registration works even from static initialisers in other files, and
  // C++ makes the construction thread-safe.
  static Registry registry;
  return registry;
}

std::string Key(std::string_view typeName, std::string_view property) {
  std::string key(typeName);
  key += '.';
  key += property;
  return key;
}
}  // namespace

void PropertyBindings::RegisterFloat(std::string_view typeName, std::string_view property, FloatPropertyAccess access) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // Registering again assigns into the existing entry, so a pointer from an earlier FindFloat
  // stays valid and sees the new accessors.
  r.floats[Key(typeName, property)] = std::move(access);
}

void PropertyBindings::RegisterColor(std::string_view typeName, std::string_view property, ColorPropertyAccess access) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.colors[Key(typeName, property)] = std::move(access);
}

const FloatPropertyAccess* PropertyBindings::FindFloat(std::string_view typeName, std::string_view property) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.floats.find(Key(typeName, property));
  // The pointer is used after the lock is released, which relies on entries not being erased.
  return it == r.floats.end() ? nullptr : &it->second;
}

const ColorPropertyAccess* PropertyBindings::FindColor(std::string_view typeName, std::string_view property) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.colors.find(Key(typeName, property));
  return it == r.colors.end() ? nullptr : &it->second;
}

}  // namespace engine
