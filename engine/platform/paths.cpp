/*
 * Decides which directory holds the program's data and builds file paths inside it. The choice
 * lives in one mutex-guarded state: an explicit override, a "none" mode, or neither, in which case
 * the platform default is worked out afresh on each query. DataDirectory only answers;
 * EnsureDataDirectory is the call that creates the directory and logs when it can't. An empty path
 * means there is nowhere to save, so callers must test for it before appending a name.
 */
#include "engine/platform/paths.h"

#include "engine/core/log.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#if defined(__ANDROID__)
#include <SDL_filesystem.h>
#include <SDL_stdinc.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

// The two settings change together under the mutex. When `none` is set it wins over any override.
struct PathState {
  std::mutex mutex;
  std::filesystem::path override_directory;
  bool none = false;  // UseNoDataDirectory
};

PathState& State() {
  // Built on the first call, so static initialisers in other files can use it whatever their
  // order.
  static PathState state;
  return state;
}

#if !defined(__ANDROID__)
// $HOME, or the password database's home when HOME is unset (services, some test runners).
std::filesystem::path HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  // sysconf gives -1 when the system states no limit, hence the fallback size.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* result = nullptr;
  // A missing user entry also returns 0, with `result` left null, so both are tested. pw_dir
  // points into `buffer`; the returned path copies it before the buffer goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr) {
    return result->pw_dir;
  }
  return {};
}
#endif

}  // namespace

void DataPaths::SetDataDirectory(const std::filesystem::path& directory) {
  std::filesystem::path resolved;
  if (!directory.empty()) {
    std::error_code error;
    // Absolute now, so a later change of working directory cannot move the store.
    resolved = std::filesystem::absolute(directory, error);
    if (error) resolved = directory;
    resolved = resolved.lexically_normal();
  }
  std::lock_guard lock(State().mutex);
  // An empty argument stores an empty override, which brings back the platform default and also
  // ends the "none" mode.
  State().override_directory = resolved;
  State().none = false;
}

void DataPaths::UseNoDataDirectory() {
  std::lock_guard lock(State().mutex);
  State().override_directory.clear();
  State().none = true;
}

bool DataPaths::HasNoDataDirectory() {
  std::lock_guard lock(State().mutex);
  return State().none;
}

std::filesystem::path DataPaths::DataDirectory() {
  {
    std::lock_guard lock(State().mutex);
    if (State().none) return {};
    // Returned by value, so the copy is made while the lock is still held.
    if (!State().override_directory.empty()) return State().override_directory;
  }
  return DefaultDataDirectory();
}

std::filesystem::path DataPaths::DefaultDataDirectory() {
#if defined(__ANDROID__)
  // On Android this is the app's internal files directory, private to the app.
  std::filesystem::path result;
  // SDL allocates the string, so it is copied into `result` and then released with SDL_free.
  if (char* pref = SDL_GetPrefPath("", std::string(kApplicationFolder).c_str()); pref != nullptr) {
    result = pref;
    SDL_free(pref);
  }
  return result;
#else
  // XDG says relative values of XDG_DATA_HOME are invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / kApplicationFolder;
  }
  std::filesystem::path home = HomeDirectory();
  if (home.empty()) return {};
  return home / ".local" / "share" / kApplicationFolder;
#endif
}

bool DataPaths::EnsureDataDirectory() {
  const std::filesystem::path directory = DataDirectory();
  if (directory.empty()) {
    // Silent when running without a directory was chosen through UseNoDataDirectory; only a failed
    // lookup is an error.
    if (!HasNoDataDirectory()) Log::Error("Data directory: no home directory is known; nothing will be saved");
    return false;
  }
  std::error_code error;
  if (std::filesystem::is_directory(directory, error)) return true;
  std::filesystem::create_directories(directory, error);
  if (error || !std::filesystem::is_directory(directory)) {
    Log::Error("Data directory: cannot create {} ({}); nothing will be saved", directory.string(),
               error ? error.message() : std::string("a file of that name is in the way"));
    return false;
  }
  Log::Dev("Data directory: created {}", directory.string());
  return true;
}

bool DataPaths::IsSafeRelativeName(std::string_view name) {
  // An embedded NUL would cut the name short in system calls, so the file opened would differ from
  // the name checked.
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  const std::filesystem::path path{std::string(name)};
  if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
  // Compares whole components: "saves/../x" is refused at "..", while "a..b" and "saves/slot1"
  // pass.
  for (const auto& part : path) {
    if (part == "." || part == "..") return false;
  }
  // A trailing separator names a directory, not a file.
  return !path.filename().empty();
}

std::filesystem::path DataPaths::FileInDataDirectory(std::string_view name) {
  if (!IsSafeRelativeName(name)) {
    Log::Warning("Data directory: refused file name \"{}\" (must be a plain relative name)", name);
    return {};
  }
  const std::filesystem::path directory = DataDirectory();
  if (directory.empty()) return {};
  return directory / std::filesystem::path{std::string(name)};
}

}  // namespace engine
