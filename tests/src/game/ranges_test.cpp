// The game's range table: every row names a real field, every number of the settings records has
// a row, and a wild value in the settings asset or the text data comes back into range at load
// with a report naming the file and the value's path.
#include "engine/data/data_asset.h"
#include "engine/data/field_ranges.h"
#include "engine/core/log.h"
#include "src/characters/attractor_controller.h"
#include "src/characters/character.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/level.h"
#include "src/game/tunable_ranges.h"
#include "src/objects/base_object.h"
#include "src/objects/dynamic_object_controller.h"
#include "src/objects/spinning_object.h"
#include "src/objects/switch_pickup.h"
#include "src/ui/localization.h"

#include <gtest/gtest.h>

#include <set>

using namespace trickshot;

namespace {

// A settings record with one element in every list, so element rows meet their fields.
GameSettings FullSettings() {
  GameSettings s;
  s.player.bulletSettings.resize(1);
  s.player.attractorSettings.resize(1);
  s.dynamicPhysicsSettings.resize(1);
  return s;
}

// The paths of every number (int, float, vector) a record's Reflect visits, lists as "[]".
class NumberPaths final : public engine::FieldVisitor {
 public:
  // A set, because the elements of a list share one "[]" path and would otherwise add it once per
  // element.
  std::set<std::string> paths;
  // Not loading: the visitor only gathers names and leaves the record's values and list sizes as
  // they are.
  bool IsLoading() const override { return false; }
  // Booleans are left out like texts, rotations, colors, enums and references below: none of them
  // counts as a number that needs a range.
  void Visit(std::string_view n, bool&) override { (void)n; }
  void Visit(std::string_view n, int&) override { Add(n); }
  void Visit(std::string_view n, float&) override { Add(n); }
  void Visit(std::string_view n, double&) override { Add(n); }
  void Visit(std::string_view, std::string&) override {}
  void Visit(std::string_view n, engine::Vec2&) override { Add(n); }
  void Visit(std::string_view n, engine::Vec3&) override { Add(n); }
  void Visit(std::string_view n, engine::Vec4&) override { Add(n); }
  void Visit(std::string_view, engine::Quat&) override {}
  void Visit(std::string_view, engine::Color&) override {}
  void VisitEnum(std::string_view, int&, std::span<const std::string_view>) override {}
  void VisitReference(std::string_view, engine::Object*&, const std::function<bool(engine::Object*)>&) override {}
  void VisitAsset(std::string_view, std::shared_ptr<engine::Asset>&, const engine::AssetType&) override {}
  // Returning true lets the walk enter the record. The full joined path is pushed, not just the
  // name, so Join needs only the top of the stack.
  bool BeginRecord(std::string_view n) override {
    stack_.push_back(Join(n));
    return true;
  }
  void EndRecord() override { stack_.pop_back(); }
  // The size is left alone, so the list keeps its own length. An empty list would show none of its
  // element fields, which is why FullSettings puts one element in each.
  bool BeginList(std::string_view n, size_t&) override {
    stack_.push_back(Join(n) + "[]");
    return true;
  }
  // Elements push nothing, since the "[]" added by BeginList already stands for every index.
  void BeginElement(size_t) override {}
  void EndElement() override {}
  void EndList() override { stack_.pop_back(); }

 private:
  // Joins a name to the innermost open path: "bulletSettings" inside "player" gives
  // "player.bulletSettings", BeginList adds "[]", and "speed" then gives
  // "player.bulletSettings[].speed". An empty name returns the enclosing path unchanged, so an
  // unnamed record adds no stray dot.
  std::string Join(std::string_view n) const {
    const std::string base = stack_.empty() ? "" : stack_.back();
    if (n.empty()) return base;
    return base.empty() ? std::string(n) : base + "." + std::string(n);
  }
  void Add(std::string_view n) { paths.insert(Join(n)); }
  // Full paths of the open records and lists, innermost last. Each begin that pushes must be
  // matched by its end, or later paths get a wrong prefix.
  std::vector<std::string> stack_;
};

class RangesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameTypes(); }
};

// Guards the direction from table to code: a row whose path matches no field, after a rename for
// instance, would limit nothing. Each owner is walked by its own Reflect and the list of unmatched
// rows must come back empty. Lists get one element first, because a row for an element's field can
// match only if an element is visited.
TEST_F(RangesTest, EveryRowNamesAFieldOfItsOwner) {
  GameSettings settings = FullSettings();
  EXPECT_EQ(engine::UnmatchedFieldRanges("GameSettings", [&](engine::FieldVisitor& v) { settings.Reflect(v); }),
            std::vector<std::string>{});
  Level level;
  level.levelBulletTypes.resize(1);
  EXPECT_EQ(engine::UnmatchedFieldRanges("Level", [&](engine::FieldVisitor& v) { level.Reflect(v); }), std::vector<std::string>{});
  BaseObject prop;
  EXPECT_EQ(engine::UnmatchedFieldRanges("BaseObject", [&](engine::FieldVisitor& v) { prop.Reflect(v); }),
            std::vector<std::string>{});
  Character character;
  character.waypoints.resize(1);
  EXPECT_EQ(engine::UnmatchedFieldRanges("Character", [&](engine::FieldVisitor& v) { character.Reflect(v); }),
            std::vector<std::string>{});
  DynamicObjectController dynamic;
  EXPECT_EQ(engine::UnmatchedFieldRanges("DynamicObjectController", [&](engine::FieldVisitor& v) { dynamic.Reflect(v); }),
            std::vector<std::string>{});
  AttractorController radio;
  radio.interactionPoints.resize(1);
  EXPECT_EQ(engine::UnmatchedFieldRanges("AttractorController", [&](engine::FieldVisitor& v) { radio.Reflect(v); }),
            std::vector<std::string>{});
  SpinningObject spinner;
  EXPECT_EQ(engine::UnmatchedFieldRanges("SpinningObject", [&](engine::FieldVisitor& v) { spinner.Reflect(v); }),
            std::vector<std::string>{});
  SwitchPickup pickup;
  pickup.targets.resize(1);
  EXPECT_EQ(engine::UnmatchedFieldRanges("SwitchPickup", [&](engine::FieldVisitor& v) { pickup.Reflect(v); }),
            std::vector<std::string>{});
  std::vector<LocalizedData> texts(1);
  std::vector<LocalizedAlert> alerts(1);
  // Buttons are a list inside a list, so the alert needs a button of its own for the rows below it
  // to match.
  alerts[0].buttons.resize(1);
  EXPECT_EQ(engine::UnmatchedFieldRanges("TextData",
                                         [&](engine::FieldVisitor& v) {
                                           // The text data is two top-level lists and not one
                                           // record, so the lambda names them itself in place of a
                                           // Reflect call.
                                           v.Field("textData", texts);
                                           v.Field("alertData", alerts);
                                         }),
            std::vector<std::string>{});
}

// Every tunable number of the settings asset has a documented range (the curve's own keys are
// shaped by the curve, not tuned one by one).
TEST_F(RangesTest, EveryNumberOfTheSettingsHasARange) {
  // Guards the opposite direction, from code to table: a number added to the settings without a
  // range row fails here by its path.
  GameSettings settings = FullSettings();
  NumberPaths numbers;
  settings.Reflect(numbers);
  std::set<std::string> rows;
  for (const engine::FieldRange* row : engine::FieldRangesOf("GameSettings")) rows.insert(std::string(row->path));
  // Without this floor the loop below would pass with nothing checked if Reflect stopped visiting
  // fields.
  ASSERT_GT(numbers.paths.size(), 60u);
  // rfind at position 0 is a prefix test, so only paths under the curve are skipped. A vector
  // counts as one path, so one row covers all its components.
  for (const std::string& path : numbers.paths)
    if (path.rfind("ingame.weaponUnlockAnimationCurve.", 0) != 0) {
      EXPECT_TRUE(rows.count(path)) << path << " has no range";
    }
}

// One bad value in otherwise good settings text, with the report it must cause and a check of the
// value that replaces it.
struct WildSetting {
  // Also becomes the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* what;
  std::string json;       // the settings asset's text
  const char* path;       // the reported path
  const char* reason;     // part of the report
  // Looks at the loaded settings and returns true if the bad value now has its corrected form.
  std::function<bool(const GameSettings&)> fixed;
};

// GoogleTest finds this by argument lookup and prints the short name in place of the object's raw
// bytes.
void PrintTo(const WildSetting& c, std::ostream* out) { *out << c.what; }

class WildSettings : public RangesTest, public ::testing::WithParamInterface<WildSetting> {};

TEST_P(WildSettings, AreBroughtIntoRangeAtLoadWithAReport) {
  engine::DataReport report;
  // The text goes through the same two steps for every case: parsing into JSON, then building the
  // asset. Both write to one report, so a complaint from either step counts.
  std::optional<engine::Json> json = engine::ParseJson(GetParam().json, "GameSettings", report);
  ASSERT_TRUE(json);
  std::shared_ptr<engine::DataAsset> asset = engine::DataAssetFromJson(*json, "GameSettings", report);
  // The asset pointer keeps ownership, so it must outlive this plain pointer.
  auto* settings = dynamic_cast<GameSettings*>(asset.get());
  ASSERT_NE(settings, nullptr);
  // Exactly one issue: the bad value is reported once and nothing else is. The message is built
  // only on failure, when a report that is not empty has at least two issues, so index 1 exists
  // and shows the unexpected one.
  ASSERT_EQ(report.size(), 1u) << (report.empty() ? "no report" : report.issues()[1].ToString());
  EXPECT_EQ(report.issues()[0].file, "GameSettings");
  EXPECT_EQ(report.issues()[0].path, GetParam().path);
  EXPECT_NE(report.issues()[0].reason.find(GetParam().reason), std::string::npos) << report.issues()[0].reason;
  EXPECT_TRUE(GetParam().fixed(*settings));
}

// Wraps the given fields in a settings text with a single Shell bullet. The closing "}]}}" ends
// the bullet, the list, the player record and the whole object in turn, so the fields must come
// without a trailing comma.
std::string Bullet(const std::string& fields) {
  return R"({"type": "GameSettings", "player": {"bulletSettings": [{"bulletType": "Shell", )" + fields + "}]}}";
}

// The cases cover the different kinds of correction. Numbers go to the nearer limit, so 1000
// degrees becomes 179 and a slow motion factor of 0 becomes 0.01. A vector is limited by
// component, so [1e9, 0, 5] becomes (1000, 0, 5). Texts and lists are cut to their longest allowed
// size: 1 << 20 = 1048576 bytes to 64, and 100 presets to 64.
INSTANTIATE_TEST_SUITE_P(
    Settings, WildSettings,
    ::testing::Values(
        WildSetting{"MaxBounces", Bullet(R"("maxBounces": 2147483647)"), "player.bulletSettings[0].maxBounces",
                    "2147483647 is outside 0..16 ricochets; set to 16",
                    [](const GameSettings& s) { return s.player.bulletSettings[0].maxBounces == 16; }},
        WildSetting{"BulletsPerShot", Bullet(R"("bulletsPrShot": 100000)"), "player.bulletSettings[0].bulletsPrShot",
                    "100000 is outside 0..32 projectiles; set to 32",
                    [](const GameSettings& s) { return s.player.bulletSettings[0].bulletsPrShot == 32; }},
        WildSetting{"NegativeSpeed", Bullet(R"("speed": -5)"), "player.bulletSettings[0].speed", "set to 0",
                    [](const GameSettings& s) { return s.player.bulletSettings[0].speed == 0; }},
        WildSetting{"LongName", Bullet(R"("name": ")" + std::string(1 << 20, 'x') + "\""),
                    "player.bulletSettings[0].name", "a text of 1048576 bytes, longer than the 64 bytes allowed",
                    [](const GameSettings& s) { return s.player.bulletSettings[0].name.size() == 64; }},
        WildSetting{"FrozenReplay", R"({"type": "GameSettings", "ingame": {"slowMotionMultiplier": 0}})",
                    "ingame.slowMotionMultiplier", "set to 0.01",
                    [](const GameSettings& s) { return s.ingame.slowMotionMultiplier == 0.01f; }},
        WildSetting{"FieldOfView", R"({"type": "GameSettings", "cameraFocus": {"fieldOfView": 1000}})",
                    "cameraFocus.fieldOfView", "1000 is outside 1..179 degrees",
                    [](const GameSettings& s) { return s.cameraFocus.fieldOfView == 179; }},
        WildSetting{"CameraFarAway", R"({"type": "GameSettings", "cameraFocus": {"cameraPosition": [1e9, 0, 5]}})",
                    "cameraFocus.cameraPosition", "x 1000000000 is outside -1000..1000 u; set to 1000",
                    [](const GameSettings& s) { return s.cameraFocus.cameraPosition == engine::Vec3(1000, 0, 5); }},
        WildSetting{"AverageOverNoFrames", R"({"type": "GameSettings", "cameraFocus": {"averageOverFrames": 0}})",
                    "cameraFocus.averageOverFrames", "0 is outside 1..600 frames",
                    [](const GameSettings& s) { return s.cameraFocus.averageOverFrames == 1; }},
        WildSetting{"HugeMass", R"({"type": "GameSettings", "dynamicPhysicsSettings": [{"settingName": "A", "mass": 1e30}]})",
                    "dynamicPhysicsSettings[0].mass", "outside 0..10000",
                    [](const GameSettings& s) { return s.dynamicPhysicsSettings[0].mass == 10000; }},
        WildSetting{"TooManyPresets",
                    [] {
                      std::string list;
                      // The comma goes before every entry but the first, since JSON allows no
                      // trailing comma.
                      for (int i = 0; i < 100; ++i) list += std::string(i ? "," : "") + "{\"settingName\": \"P\"}";
                      return R"({"type": "GameSettings", "dynamicPhysicsSettings": [)" + list + "]}";
                    }(),
                    "dynamicPhysicsSettings", "a list of 100 entries, more than the 64 presets allowed",
                    [](const GameSettings& s) { return s.dynamicPhysicsSettings.size() == 64; }}),
    [](const ::testing::TestParamInfo<WildSetting>& param) { return std::string(param.param.what); });

TEST_F(RangesTest, TheShippedValuesAreInRange) {
  // The filled lists bring the defaults of new list elements under the check as well.
  GameSettings settings = FullSettings();
  engine::DataReport report;
  EXPECT_EQ(engine::CheckFieldRanges("GameSettings", [&](engine::FieldVisitor& v) { settings.Reflect(v); }, "new", "", report), 0)
      << "a new record holds its defaults, all in range: " << (report.empty() ? "" : report.issues()[0].ToString());
}

TEST_F(RangesTest, HugeTextsAreCutOnACharacterBoundaryWithAReport) {
  // Each of the two characters takes 3 bytes in UTF-8, so the text grows by 6 and ends at 1048578
  // bytes, a multiple of 3.
  std::string big;
  while (big.size() < (1u << 20)) big += "关卡";
  Localization texts;
  // ParseTextData takes no report, so its complaints are read from the log, and the capture has to
  // be in place before the call.
  engine::LogCapture log;
  ASSERT_TRUE(texts.ParseTextData(R"({"textData": [{"name": "LevelTitle", "text": ")" + big + R"("}]})", "TextData"));
  ASSERT_EQ(texts.textData.size(), 1u);
  EXPECT_LE(texts.textData[0].text.size(), 2048u);
  // A plain cut at 2048 bytes would leave 2048 % 3 = 2 bytes of a broken character; the longest
  // whole text within the limit is 2046 bytes.
  EXPECT_EQ(texts.textData[0].text.size() % 3, 0u) << "no character is cut in half";
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "TextData: textData[0].text: a text of"), 1);
  // The brackets nest 100001 arrays, far beyond the limit of 128, so parsing must fail with a
  // single warning.
  EXPECT_FALSE(texts.ParseTextData("[" + std::string(100000, '[') + std::string(100000, ']') + "]", "TextData"));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "nesting deeper than 128 levels"), 1);
}

}  // namespace
