/*
 * Turns the text answer of an A/B test into a group and the group into a funnel name. ABTest
 * builds a lookup by answer name from its test data, checks each incoming answer against it and
 * announces the resulting group through OnABTestReady. The data must be in place before an answer
 * arrives, since an answer that is not in the lookup counts as control. ABTestHandler works apart
 * from this and maps whatever group it is handed.
 */
#include "src/services/ab_test.h"

#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "src/foundation/text_compare.h"

namespace trickshot {

// Uses the enum value as an index, so the values must run from 0 without gaps, in the order of the
// registered names. A value outside the list gives an empty string.
std::string ABTestGroupName(ABTestGroup group) {
  const auto names = engine::EnumNames<ABTestGroup>::Get();
  const size_t i = size_t(group);
  return i < names.size() ? std::string(names[i]) : std::string();
}

std::optional<ABTestGroup> ParseABTestGroup(std::string_view text) {
  struct Alias {
    std::string_view name;
    ABTestGroup group;
  };
  static constexpr Alias kAliases[] = {{"control", ABTestGroup::Control}, {"a", ABTestGroup::GroupA},
                                       {"b", ABTestGroup::GroupB},       {"c", ABTestGroup::GroupC},
                                       {"d", ABTestGroup::GroupD},       {"all", ABTestGroup::GroupAll}};
  for (const Alias& a : kAliases)
    if (EqualsIgnoreCase(text, a.name) || EqualsIgnoreCase(text, ABTestGroupName(a.group))) return a.group;
  return std::nullopt;
}

// Assignment lets a later entry replace an earlier one of the same name, whereas NameOfGroup walks
// the list and takes the first match.
std::map<std::string, ValidResponse> ABTestData::GetValidResponses() const {
  std::map<std::string, ValidResponse> options;
  for (const ValidResponse& r : validResponsesList) options[r.groupName] = r;
  return options;
}

void ABTestData::Reflect(engine::FieldVisitor& v) {
  v.Field("testName", testName);
  v.Field("validResponsesList", validResponsesList);
}

void ABTest::Awake() {
  if (!testData) {
    engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
    if (store && store->FindFile("ABTestData", {"json"})) testData = store->Load<ABTestData>("ABTestData");
    if (!testData) {
      engine::Log::Warning("No A/B test data; every answer counts as the control group");
      testData = std::make_shared<ABTestData>();
    }
  }
  // Needed even when the data was already set: a testData filled in through Reflect has not passed
  // through SetTestData, so abOptions would still be empty.
  SetTestData(testData);
}

// abOptions is a copy, so later edits to the list take effect only after another call.
void ABTest::SetTestData(std::shared_ptr<ABTestData> data) {
  testData = std::move(data);
  abOptions = testData ? testData->GetValidResponses() : std::map<std::string, ValidResponse>{};
}

void ABTest::SetABResult(const std::optional<std::string>& result) {
  engine::Log::Detail("NIM_DEBUG:: SetABResult:: Entered");
  // The match is exact, including case. With the built-in list, "devTest" is kept and gives
  // GroupAll, while "devtest" becomes "control", which has no entry there and so falls back to
  // Control in GetABResult.
  testResults = result && abOptions.count(*result) ? *result : std::string("control");
  engine::Log::Detail("NIM_DEBUG:: SetABResult:: Send event OnABTestReady");
  OnABTestReady(GetABResult());
  engine::Log::Detail("NIM_DEBUG:: SetABResult:: Exit");
}

ABTestGroup ABTest::GetABResult() const {
  auto it = abOptions.find(testResults);
  return it == abOptions.end() ? ABTestGroup::Control : it->second.group;
}

std::string ABTest::GetDefaultGroup() const {
  auto it = abOptions.find("default");
  return it == abOptions.end() ? std::string() : it->second.groupName;
}

std::string ABTest::GetTestName() const {
  const std::string name = testData ? testData->testName : std::string();
  engine::Log::Detail("----------------------- {}", name);
  return name;
}

// Entries without a name are passed over, so a returned name is never empty.
std::optional<std::string> ABTest::NameOfGroup(ABTestGroup group) const {
  if (testData)
    for (const ValidResponse& r : testData->validResponsesList)
      if (r.group == group && !r.groupName.empty()) return r.groupName;
  return std::nullopt;
}

void ABTest::Reflect(engine::FieldVisitor& v) {
  v.Field("testResults", testResults);
  v.Field("testData", testData);
}

// Control, GroupA and GroupAll share the default branch, so each call overwrites the earlier
// choice.
void ABTestHandler::SetABTestData(ABTestGroup group) {
  switch (group) {
    case ABTestGroup::GroupB: selectedFunnelName = "B"; break;
    case ABTestGroup::GroupC: selectedFunnelName = "C"; break;
    case ABTestGroup::GroupD: selectedFunnelName = "D"; break;
    default: selectedFunnelName = "A"; break;
  }
}

void ABTestHandler::Reflect(engine::FieldVisitor& v) {
  v.Field("abTestData", abTestData);
  v.Field("isActiveTest", isActiveTest);
  v.Field("selectedFunnelName", selectedFunnelName);
}

// The base call keeps the shared fields in the data; ABTestHandlerV110 has no override and uses
// the base fields alone.
void ABTestHandlerV101::Reflect(engine::FieldVisitor& v) {
  ABTestHandler::Reflect(v);
  v.Field("showTutorial", showTutorial);
  v.Field("useHaptics", useHaptics);
  v.Field("showBanner", showBanner);
  v.Field("showRateUs", showRateUs);
}

}  // namespace trickshot
