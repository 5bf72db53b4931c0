// The A/B test that chooses the level funnel. ABTestData (a data asset) names the test and maps the
// decision point's answers onto groups; ABTest turns an answer into an ABTestGroup and announces
// it; the handlers (ABTestHandlerV101, ABTestHandlerV110, on the services wrapper's object) turn a
// group into a funnel name.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/reflect.h"
#include "engine/data/data_asset.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trickshot {

enum class ABTestGroup { Control = 0, GroupA = 1, GroupB = 2, GroupC = 3, GroupD = 4, GroupAll = 5 };

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ABTestGroup, "Control", "GroupA", "GroupB", "GroupC", "GroupD", "GroupAll")

namespace trickshot {

// The name of a group's value ("Control", "GroupB", ...).
std::string ABTestGroupName(ABTestGroup group);
// A group from its value's name or its letter, ignoring case ("GroupB", "b", "control", "all").
std::optional<ABTestGroup> ParseABTestGroup(std::string_view text);

struct ValidResponse {
  ABTestGroup group = ABTestGroup::GroupAll;
  std::string groupName;   // the answer's text that selects this entry
  bool groupValue = false;  // not used by the game
  void Reflect(engine::FieldVisitor& v) {
    v.Field("group", group);
    v.Field("groupName", groupName);
    v.Field("groupValue", groupValue);
  }
};

class ABTestData : public engine::DataAsset {
  TRICKSHOT_TYPE(ABTestData)
 public:
  std::string testName;
  std::vector<ValidResponse> validResponsesList = {
      {ABTestGroup::Control, "default", false}, {}, {}, {ABTestGroup::GroupAll, "devTest", false}};
  // groupName -> entry (group names are unique; a later duplicate wins).
  std::map<std::string, ValidResponse> GetValidResponses() const;
  void Reflect(engine::FieldVisitor& v) override;
};

class ABTest : public engine::Behaviour {
  TRICKSHOT_TYPE(ABTest)
 public:
  std::string testResults;
  std::map<std::string, ValidResponse> abOptions;
  std::shared_ptr<ABTestData> testData;
  engine::Event<ABTestGroup> OnABTestReady;

  // Loads the shipped "ABTestData" when none is set and fills abOptions from it.
  void Awake() override;
  void SetTestData(std::shared_ptr<ABTestData> data);
  // Takes an answer (none counts as no answer): a known name, else "control"; then announces.
  void SetABResult(const std::optional<std::string>& result);
  ABTestGroup GetABResult() const;
  std::string GetDefaultGroup() const;
  std::string GetTestName() const;
  // The answer name of `group` (its first entry), or none when no entry has it.
  std::optional<std::string> NameOfGroup(ABTestGroup group) const;
  void Reflect(engine::FieldVisitor& v) override;
};

// Turns a group into a funnel name. The two versions differ only in the flags the game never reads.
class ABTestHandler : public engine::Behaviour {
 public:
  std::shared_ptr<ABTestData> abTestData;
  bool isActiveTest = false;
  std::string selectedFunnelName = "A";

  std::string TestKey() const { return abTestData ? abTestData->testName : "Unavailable"; }
  // GroupB: "B", GroupC: "C", GroupD: "D", every other group "A".
  void SetABTestData(ABTestGroup group);
  void Reflect(engine::FieldVisitor& v) override;
};

class ABTestHandlerV101 : public ABTestHandler {
  TRICKSHOT_TYPE(ABTestHandlerV101)
 public:
  bool showTutorial = false, useHaptics = false, showBanner = false, showRateUs = false;  // never read
  void Reflect(engine::FieldVisitor& v) override;
};

class ABTestHandlerV110 : public ABTestHandler {
  TRICKSHOT_TYPE(ABTestHandlerV110)
};

}  // namespace trickshot
