/*
 * Writes a struct with one field of each supported kind to JSON, reads it back, and feeds the
 * reader wrong input. The same Reflect method drives both directions: a JsonWriter collects values
 * from the fields, a JsonReader fills them. The fixture supplies what both sides need, a small map
 * between ids and scene objects and an asset store over a temporary folder. A wrong value does not
 * stop a read; it adds an issue with its path to the DataReport, logs a warning and leaves the
 * field at its default.
 */
#include "engine/data/json_io.h"

#include "engine/core/log.h"
#include "test_types.h"

#include <gtest/gtest.h>

#include <unordered_map>

using namespace engine;
using namespace testdata;

namespace {

class JsonIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    dir_ = MakeTempDir("json");
    // Assets are named relative to the root and without extension, so this file is loaded as
    // "Texts/Hello".
    WriteFile(dir_ / "Texts" / "Hello.txt", "hello");
    store_.AddRoot(dir_);
    a_ = scene_.CreateObject("A");
    b_ = scene_.CreateObject("B");
    peer_ = b_->AddComponent<Everything>();
    // Object b_ has two ids, the number 2 and the name "door". The name is there for reading;
    // WriteOptions skips it.
    ids_ = {{"1", a_}, {"2", b_}, {"3", peer_}, {"door", b_}};
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The base path is put in front of the path in each issue. The lambda captures this, so the
  // options must not outlive the fixture.
  JsonReadOptions ReadOptions(std::string basePath = "") {
    return JsonReadOptions{"test.json", std::move(basePath),
                           [this](const std::string& id) -> Object* {
                             // Ids arrive as strings even where the file has a number. Null means
                             // unknown, which the reader turns into a "no object or component"
                             // issue.
                             auto it = ids_.find(id);
                             return it == ids_.end() ? nullptr : it->second;
                           },
                           &store_};
  }
  JsonWriteOptions WriteOptions() {
    return JsonWriteOptions{"test.json", "", [this](Object* o) -> std::optional<Json> {
                              // Searches the map backwards, from object to id. Skipping "door"
                              // keeps std::stoi from throwing on it and makes b_ come out as 2
                              // whatever order the unordered map has.
                              for (auto& [id, object] : ids_)
                                if (object == o && id != "door") return Json(std::stoi(id));
                              // Tells the writer that the object is not part of the saved set; the
                              // field is then written as null and reported.
                              return std::nullopt;
                            }};
  }
  // Takes the fields by non-const reference because the same Reflect also has to fill them when
  // reading.
  Json Write(AllFields& fields, DataReport& report) {
    JsonWriter writer(report, WriteOptions());
    fields.Reflect(writer);
    return writer.result();
  }
  // Starts from a default AllFields, so a refused value shows up in the result as that field's
  // default.
  AllFields Read(const Json& json, DataReport& report, std::string basePath = "") {
    AllFields out;
    JsonReader reader(json, report, ReadOptions(std::move(basePath)));
    out.Reflect(reader);
    return out;
  }

  std::filesystem::path dir_;
  AssetStore store_;
  Scene scene_;
  SceneObject* a_ = nullptr;
  SceneObject* b_ = nullptr;
  Everything* peer_ = nullptr;
  std::unordered_map<std::string, Object*> ids_;
};

TEST_F(JsonIoTest, EveryFieldKindRoundTrips) {
  AllFields original;
  original.flag = true;
  original.count = -42;
  // 0.1f is not exactly 0.1 and widened to double it would print as 0.10000000149011612. The saved
  // text must be the short "0.1" and still read back as the same float.
  original.speed = 0.1f;
  original.precise = 1.0 / 3.0;
  original.label = "crate \"big\"";
  original.v2 = {1.5f, -2};
  original.v3 = {0.3f, 1e-7f, 12345.678f};
  original.v4 = {1, 2, 3, 4};
  original.rotation = math::Euler(10, 20, 30);
  original.color = Color(0.3f, 0.5f, 2.0f, 0.25f);  // not exact in hex: saved as numbers
  original.mode = Mode::Run;
  original.home = {{1, 2, 3}, 0.5f, true};
  original.waypoints = {{{4, 5, 6}, 1, false}, {{7, 8, 9}, 2, true}};
  original.numbers = {3, 1, 2};
  original.switches = {true, false, true};
  // The empty inner list in the middle must survive, or {3} would move up a place.
  original.grid = {{1, 2}, {}, {3}};
  original.target = a_;
  original.peer = peer_;
  original.targets = {a_, nullptr, b_};
  original.text = store_.Load<TextAsset>("Texts/Hello");
  ASSERT_TRUE(original.text);

  DataReport report;
  Json saved = Write(original, report);
  AllFields loaded = Read(saved, report);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(report.empty()) << report.issues().front().ToString();

  EXPECT_EQ(loaded.flag, true);
  EXPECT_EQ(loaded.count, -42);
  EXPECT_EQ(loaded.speed, 0.1f);
  EXPECT_EQ(loaded.precise, 1.0 / 3.0);
  EXPECT_EQ(loaded.label, original.label);
  EXPECT_EQ(loaded.v2, original.v2);
  EXPECT_EQ(loaded.v3, original.v3);
  EXPECT_EQ(loaded.v4, original.v4);
  EXPECT_EQ(loaded.rotation, original.rotation);
  EXPECT_EQ(loaded.color, original.color);
  EXPECT_EQ(loaded.mode, Mode::Run);
  EXPECT_EQ(loaded.home, original.home);
  EXPECT_EQ(loaded.waypoints, original.waypoints);
  EXPECT_EQ(loaded.numbers, original.numbers);
  EXPECT_EQ(loaded.switches, original.switches);
  EXPECT_EQ(loaded.grid, original.grid);
  EXPECT_EQ(loaded.target.get(), a_);
  EXPECT_EQ(loaded.peer.get(), peer_);
  ASSERT_EQ(loaded.targets.size(), 3u);
  EXPECT_EQ(loaded.targets[0].get(), a_);
  EXPECT_EQ(loaded.targets[1].get(), nullptr);
  EXPECT_EQ(loaded.targets[2].get(), b_);
  EXPECT_EQ(loaded.text, original.text);  // the cached asset itself

  // The written forms are the documented ones, and a second save gives the same text.
  EXPECT_EQ(saved["speed"].dump(), "0.1");
  EXPECT_EQ(saved["mode"], "Run");
  // References are written as the plain id that WriteOptions returns, here numbers and not
  // strings.
  EXPECT_EQ(saved["target"], 1);
  EXPECT_EQ(saved["peer"], 3);
  EXPECT_EQ(saved["text"], "Texts/Hello");
  // 0.3 * 255 is 76.5, not a whole byte, and blue is 2.0, above what two hex digits can hold.
  EXPECT_TRUE(saved["color"].is_array());
  EXPECT_EQ(JsonToText(Write(loaded, report)), JsonToText(saved));
}

TEST_F(JsonIoTest, ExactColoursAreSavedAsHex) {
  struct Case {
    // 0.5019608 is 128 / 255, hex 80. Full alpha is left out of the text, while alpha 0 adds a
    // final 00.
    Color color;
    const char* text;
  } cases[] = {{Color(1, 0.5019608f, 0, 1), "#FF8000"}, {Color(0, 0, 1, 0), "#0000FF00"}, {Color::White(), "#FFFFFF"}};
  for (const Case& c : cases) {
    EXPECT_EQ(JsonFromColor(c.color), c.text);
    Color back;
    ASSERT_TRUE(Color::FromHex(c.text, back));
    EXPECT_EQ(back, c.color) << c.text;
  }
}

TEST_F(JsonIoTest, ReadsTheHandWrittenForms) {
  DataReport report;
  // Accepts more than the writer produces: Euler angles for a rotation, an index for an enum, a
  // whole number written as 3.0, and ids as number, string or {"ref": ...}.
  Json json = Json::parse(R"({
    "rotation": {"euler": [0, 90, 0]},
    "color": "#FF000080",
    "v4": [1, 2, 3, 4],
    "mode": 1,
    "count": 3.0,
    "target": {"ref": "door"},
    "peer": "3",
    "targets": [1, {"ref": 2}, null]
  })");
  AllFields f = Read(json, report);
  EXPECT_TRUE(report.empty());
  // Turning a vector tests the rotation itself; comparing quaternions could fail on sign, since q
  // and -q are the same turn.
  Vec3 turned = f.rotation * math::Forward();
  EXPECT_NEAR(turned.x, 1, 1e-5);
  EXPECT_NEAR(turned.z, 0, 1e-5);
  EXPECT_FLOAT_EQ(f.color.r, 1);
  // The last two digits are alpha: hex 80 is 128, so 128 / 255.
  EXPECT_NEAR(f.color.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(f.mode, Mode::Walk);
  EXPECT_EQ(f.count, 3);
  EXPECT_EQ(f.target.get(), b_);
  EXPECT_EQ(f.peer.get(), peer_);
  ASSERT_EQ(f.targets.size(), 3u);
  EXPECT_EQ(f.targets[1].get(), b_);

  // Three numbers are enough for a colour; alpha then becomes 1.
  Json rgb = Json::parse(R"({"color": [0.5, 0.25, 1]})");
  EXPECT_EQ(Read(rgb, report).color, Color(0.5f, 0.25f, 1, 1));
}

TEST_F(JsonIoTest, MistypedValuesAreReportedWithTheirPathAndKeepDefaults) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  // "speed", the first waypoint and the second one's "dance" are valid and must load in spite of
  // the errors around them. 1e40 is beyond the float range and 99999999999 beyond a 32-bit int.
  Json json = Json::parse(R"({
    "flag": 1,
    "count": "three",
    "speed": 2.5,
    "v3": [1, 2],
    "rotation": [0, 0, 0, 0],
    "color": "#GG0000",
    "mode": "Sprint",
    "home": 5,
    "waypoints": [{"position": [1, 2, 3]}, {"position": [1, "x", 3], "dance": true}],
    "numbers": [1, 2.5, 3, 99999999999],
    "grid": [[1, 1e40]],
    "target": 99,
    "peer": 1,
    "targets": [true],
    "text": 7
  })");
  DataReport report;
  // Stands for a component deep in a larger file, so a full path reads
  // objects[3].components[1].waypoints[1].position.
  const std::string base = "objects[3].components[1]";
  AllFields f = Read(json, report, base);
  for (const DataIssue& issue : report.issues())
    EXPECT_EQ(log.Count(LogLevel::Warning, "Data: " + issue.ToString()), 1) << issue.ToString();

  struct Expected {
    const char* path;
    const char* reason;
  } expected[] = {
      {"flag", "expected true or false, got an integer"},
      {"count", "expected an integer, got a string"},
      {"v3", "expected an array of 3 numbers"},
      {"rotation", "must not be zero"},
      {"color", "\"#GG0000\" is not a colour"},
      {"mode", "unknown value \"Sprint\" (expected one of Idle, Walk, Run)"},
      {"home", "expected an object, got an integer"},
      {"waypoints[1].position", "expected an array of 3 numbers, got an array"},
      {"numbers[1]", "expected an integer, got 2.5"},
      {"numbers[3]", "out of range"},
      {"grid[0][1]", "1e+40 is out of range for a float"},
      {"target", "no object or component with id 99 in this file"},
      {"peer", "the object \"A\", which this field does not take"},
      {"targets[0]", "expected an id"},
      {"text", "expected a resource path or null, got an integer"},
  };
  // The same count together with a hit for each path below means that no further issue was
  // reported.
  EXPECT_EQ(report.size(), std::size(expected));
  for (const Expected& e : expected) {
    const DataIssue* issue = report.FindPath(base + "." + e.path);
    ASSERT_NE(issue, nullptr) << e.path;
    EXPECT_EQ(issue->file, "test.json");
    EXPECT_NE(issue->reason.find(e.reason), std::string::npos) << e.path << ": " << issue->reason;
  }
  // Defaults kept where the value was wrong, the rest loaded.
  EXPECT_FALSE(f.flag);
  EXPECT_EQ(f.count, 0);
  EXPECT_EQ(f.speed, 2.5f);
  EXPECT_EQ(f.v3, Vec3(0));
  // A zero quaternion describes no rotation, so the identity default stays.
  EXPECT_EQ(f.rotation, Quat(1, 0, 0, 0));
  EXPECT_EQ(f.mode, Mode::Idle);
  ASSERT_EQ(f.waypoints.size(), 2u);
  EXPECT_EQ(f.waypoints[0].position, Vec3(1, 2, 3));
  // One bad element refuses the whole vector: the result is (0, 0, 0), not (1, 0, 3). The sibling
  // key "dance" is still read.
  EXPECT_EQ(f.waypoints[1].position, Vec3(0));
  EXPECT_TRUE(f.waypoints[1].dance);
  // Refused elements keep their slot with 0, so the ones after them do not move to another index.
  EXPECT_EQ(f.numbers, (std::vector<int>{1, 0, 3, 0}));
  EXPECT_EQ(f.grid, (std::vector<std::vector<float>>{{1, 0}}));
  EXPECT_EQ(f.target.get(), nullptr);
  EXPECT_EQ(f.peer.get(), nullptr);
}

TEST_F(JsonIoTest, MalformedTextIsReportedWithLineAndColumn) {
  struct Case {
    const char* text;
    // Columns count from 1, and text that ends too soon is placed one past its end: {"a": 1 has
    // seven characters, so column 8.
    const char* where;
  } cases[] = {
      {"{\n  \"a\": 1,\n  \"b\": ]\n}", "line 3, column 8"},
      {"{\"a\": 1", "line 1, column 8"},
      {"", "line 1, column 1"},
      {"{\"a\": tru}", "line 1, column 10"},  // where the literal stops making sense
  };
  LogCapture log;
  for (const Case& c : cases) {
    DataReport report;
    EXPECT_FALSE(ParseJson(c.text, "Levels/Broken", report).has_value()) << c.text;
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report.issues()[0].file, "Levels/Broken");
    EXPECT_NE(report.issues()[0].reason.find(c.where), std::string::npos) << report.issues()[0].reason;
  }
  // One warning per case, each naming the file that was passed to ParseJson.
  EXPECT_EQ(log.Count(LogLevel::Warning, "Levels/Broken: malformed JSON at line"), int(std::size(cases)));
}

TEST_F(JsonIoTest, AssetPathsThatCannotBeLoadedAreReported) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  Json json = Json::parse(R"({"text": "Texts/Missing"})");
  DataReport report;
  EXPECT_EQ(Read(json, report).text, nullptr);
  ASSERT_NE(report.FindPath("text"), nullptr);
  EXPECT_NE(report.FindPath("text")->reason.find("asset \"Texts/Missing\": not found"), std::string::npos);

  // A path that climbs out with ".." is turned down with a reason of its own, different from a
  // file that is not found. A fresh report keeps the two apart.
  DataReport unsafe;
  EXPECT_EQ(Read(Json::parse(R"({"text": "../Texts/Hello"})"), unsafe).text, nullptr);
  ASSERT_NE(unsafe.FindPath("text"), nullptr);
  EXPECT_NE(unsafe.FindPath("text")->reason.find("refused"), std::string::npos);
}

TEST_F(JsonIoTest, WritingReportsWhatCannotBeSaved) {
  LogCapture log;  // the issues these cases check are also logged, one warning line each
  SceneObject* outside = scene_.CreateObject("Outside");
  AllFields f;
  f.target = outside;                                   // not in the saved set
  f.text = std::make_shared<TextAsset>("made in code");  // no resource path
  f.mode = static_cast<Mode>(7);                         // no name
  DataReport report;
  Json saved = Write(f, report);
  EXPECT_TRUE(saved["target"].is_null());
  EXPECT_TRUE(saved["text"].is_null());
  // A value without a name is reported but kept as its number, whereas the reference and the asset
  // become null.
  EXPECT_EQ(saved["mode"], 7);
  ASSERT_EQ(report.size(), 3u);
  EXPECT_NE(report.FindPath("target")->reason.find("outside the saved objects"), std::string::npos);
  EXPECT_NE(report.FindPath("text")->reason.find("no resource path"), std::string::npos);
  EXPECT_NE(report.FindPath("mode")->reason.find("no name"), std::string::npos);
}

}  // namespace
