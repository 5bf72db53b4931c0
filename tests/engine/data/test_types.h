// Component, record and data asset types shared by the data module's tests.
#pragma once

#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/data/data_asset.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testdata {

using namespace engine;

enum class Mode { Idle, Walk, Run };

struct Waypoint {
  Vec3 position{0};
  float idleDuration = 0;
  bool dance = false;
  void Reflect(FieldVisitor& v) {
    v.Field("position", position);
    v.Field("idleDuration", idleDuration);
    v.Field("dance", dance);
  }
  bool operator==(const Waypoint&) const = default;
};

class Everything;

// One field of every kind the visitors handle.
struct AllFields {
  bool flag = false;
  int count = 0;
  float speed = 0;
  double precise = 0;
  std::string label;
  Vec2 v2{0};
  Vec3 v3{0};
  Vec4 v4{0};
  Quat rotation{1, 0, 0, 0};
  Color color;
  Mode mode = Mode::Idle;
  Waypoint home;
  std::vector<Waypoint> waypoints;
  std::vector<int> numbers;
  std::vector<bool> switches;
  std::vector<std::vector<float>> grid;
  Handle<SceneObject> target;
  Handle<Everything> peer;
  Handle<Component> part;
  std::vector<Handle<SceneObject>> targets;
  AssetPtr<TextAsset> text;
  void Reflect(FieldVisitor& v);
};

// A component carrying AllFields.
class Everything : public Behaviour {
  TRICKSHOT_TYPE(Everything)
 public:
  AllFields fields;
  void Reflect(FieldVisitor& v) override { fields.Reflect(v); }
};

// Records, at each hook, what it could see then.
struct ProbeEvent {
  std::string label;
  std::string hook;
  int value;
  bool partnerSet;
  bool activeInHierarchy;
};
std::vector<ProbeEvent>& ProbeEvents();

class Probe : public Behaviour {
  TRICKSHOT_TYPE(Probe)
 public:
  std::string label;
  int value = 0;
  Handle<SceneObject> partner;
  void Reflect(FieldVisitor& v) override {
    v.Field("label", label);
    v.Field("value", value);
    v.Field("partner", partner);
  }
  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }

 private:
  void Record(const char* hook) {
    ProbeEvents().push_back({label, hook, value, partner.get() != nullptr, sceneObject().activeInHierarchy()});
  }
};

// Data assets.
class TestSettings : public DataAsset {
  TRICKSHOT_TYPE(TestSettings)
 public:
  float gravity = 9.81f;
  int lives = 3;
  std::vector<Waypoint> route;
  AssetPtr<TextAsset> credits;
  bool loaded = false;
  void Reflect(FieldVisitor& v) override {
    v.Field("gravity", gravity);
    v.Field("lives", lives);
    v.Field("route", route);
    v.Field("credits", credits);
  }
  void OnLoaded() override { loaded = true; }
};

class TestTheme : public DataAsset {
  TRICKSHOT_TYPE(TestTheme)
 public:
  Color background;
  void Reflect(FieldVisitor& v) override { v.Field("background", background); }
};

// Registers the types above (safe to call again).
void RegisterTestTypes();
// The fixtures folder of these tests.
std::filesystem::path FixturesDir();
// A fresh empty folder under the system's temporary directory, removed by the caller.
std::filesystem::path MakeTempDir(const std::string& name);
// Writes `text` to `file`, creating folders.
void WriteFile(const std::filesystem::path& file, const std::string& text);

}  // namespace testdata

TRICKSHOT_ENUM_NAMES(testdata::Mode, "Idle", "Walk", "Run")
