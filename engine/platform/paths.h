// Where the game keeps the files it writes (the key-value store, the analytics log, crash reports).
//
// The data directory is chosen once per process:
//   - the directory given to SetDataDirectory (the app's `--data-dir DIR`), else
//   - on Android, the app's internal files directory (SDL_GetPrefPath), else
//   - $XDG_DATA_HOME/trickshot when XDG_DATA_HOME is an absolute path, else
//   - ~/.local/share/trickshot.
// Files inside it are named by relative names only; a name that could leave the directory
// (absolute, "..", a drive or root name) is refused rather than cleaned up.
#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

class DataPaths {
 public:
  // The folder name used below the user's data directory.
  static constexpr std::string_view kApplicationFolder = "trickshot";

  // Overrides the data directory (made absolute); an empty path restores the default.
  static void SetDataDirectory(const std::filesystem::path& directory);
  // A run that writes no files at all (test and capture runs that must leave the player's data
  // alone): there is no data directory, so the store stays in memory and logs go nowhere.
  // SetDataDirectory ends it.
  static void UseNoDataDirectory();
  static bool HasNoDataDirectory();
  // The data directory in use (the override or the default); not created by this call.
  static std::filesystem::path DataDirectory();
  // The platform's default data directory, ignoring any override; empty if none is known.
  static std::filesystem::path DefaultDataDirectory();
  // Creates the data directory if missing; logs an error and returns false if it cannot.
  static bool EnsureDataDirectory();
  // The path of `name` inside the data directory, or empty (with a warning) if `name` is
  // empty or could point outside it.
  static std::filesystem::path FileInDataDirectory(std::string_view name);
  // True when `name` is a non-empty relative path without "." or ".." parts.
  static bool IsSafeRelativeName(std::string_view name);
};

}  // namespace engine
