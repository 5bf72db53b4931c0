/*
 * Backs the shared test types with their out-of-line code: the field list, one event log, type
 * registration and file helpers. Probe components append to the log from their hooks, and tests
 * read it back through the same accessor. Field names here are the keys a visitor sees, so
 * renaming one affects data that uses it.
 */
#include "test_types.h"

#include <cstdlib>
#include <fstream>
#include <random>

namespace testdata {

void AllFields::Reflect(FieldVisitor& v) {
  v.Field("flag", flag);
  v.Field("count", count);
  v.Field("speed", speed);
  v.Field("precise", precise);
  v.Field("label", label);
  v.Field("v2", v2);
  v.Field("v3", v3);
  v.Field("v4", v4);
  v.Field("rotation", rotation);
  v.Field("color", color);
  v.Field("mode", mode);
  v.Field("home", home);
  v.Field("waypoints", waypoints);
  v.Field("numbers", numbers);
  v.Field("switches", switches);
  v.Field("grid", grid);
  v.Field("target", target);
  v.Field("peer", peer);
  v.Field("part", part);
  v.Field("targets", targets);
  v.Field("text", text);
}

// The function-local static gives all callers one list, so events stay in it between tests until
// someone clears it.
std::vector<ProbeEvent>& ProbeEvents() {
  static std::vector<ProbeEvent> events;
  return events;
}

void RegisterTestTypes() {
  RegisterComponentType<Everything>();
  RegisterComponentType<Probe>();
  RegisterDataAssetType<TestSettings>();
  RegisterDataAssetType<TestTheme>();
}

std::filesystem::path FixturesDir() {
  const char* source = std::getenv("TRICKSHOT_SOURCE_DIR");
  // An unset or empty variable falls back to the working directory.
  std::filesystem::path root = source && *source ? std::filesystem::path(source) : std::filesystem::current_path();
  return root / "tests" / "engine" / "data" / "fixtures";
}

std::filesystem::path MakeTempDir(const std::string& name) {
  std::random_device random;
  // The random suffix keeps runs that use the same name apart.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("trickshot_data_" + name + "_" + std::to_string(random()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  // Binary mode stops Windows from turning "\n" into "\r\n".
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace testdata
