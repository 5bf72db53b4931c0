/*
 * Settles which A/B group a run plays and hands it to ABTest. StartABTestService tries the sources
 * in order: a forced group, then a stored name that the test still lists, then a decision request
 * sent once analytics is ready. The chosen name sits in the key-value store beside a version
 * number, and Awake clears it when that number is out of date. Awake must run first, because the
 * later steps reach ABTest through the handle it fills.
 */
#include "src/services/ab_test_service.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace trickshot {

namespace {
engine::KeyValueStore& Store() { return engine::KeyValueStore::Default(); }
const char* Bool(bool b) { return b ? "True" : "False"; }
}  // namespace

void AbTestService::DebugLog(const std::string& line) { engine::Log::Detail("{}{}", LOG_TAG, line); }

std::string AbTestService::AbTestGroup() { return Store().GetString(ABTEST_GROUP_KEY, ""); }

// The version is written with each name, the empty one included, so a reset also brings the stored
// version up to date and the next Awake does not reset again.
void AbTestService::SetAbTestGroup(const std::string& name) {
  Store().SetString(ABTEST_GROUP_KEY, name);
  Store().SetInt(ABTEST_CURRENT_VERSION_KEY, ABTEST_VERSION);
  Store().Save();
}

// A store without a version counts as current, so a first run resets nothing. With ABTEST_VERSION
// at 2 and a stored 1, Awake clears the group.
int AbTestService::AbTestCurrentVersion() const { return Store().GetInt(ABTEST_CURRENT_VERSION_KEY, ABTEST_VERSION); }

void AbTestService::Awake() {
  SingletonCreate<AbTestService>::Awake();
  if (IsDestroyed()) return;
  abTest = sceneObject().EnsureComponent<ABTest>();
  // A new version of the test starts every player over.
  if (AbTestCurrentVersion() != ABTEST_VERSION) ResetAbTestGroup();
}

void AbTestService::OnDestroy() {
  // The callback captures a bare this, so the subscription must end with the object; id 0 means
  // there is none.
  if (readySubscription_) PublisherSdk::Get().AnalyticsReady.Unsubscribe(readySubscription_);
  readySubscription_ = 0;
}

void AbTestService::Reflect(engine::FieldVisitor& v) {
  v.Field("ABTEST_VERSION", ABTEST_VERSION);
  v.Field("DECISION_POINT", DECISION_POINT);
}

void AbTestService::ForceGroup(ABTestGroup group) {
  forcedGroup = group;
  // Before the start the value just waits in forcedGroup, where StartABTestService finds it.
  if (AbTestService* service = Existing(); service && service->started_) service->Announce(group);
}

void AbTestService::Announce(ABTestGroup group) {
  ABTest* test = abTest.get();
  if (!test) return;
  DebugLog("Announcing the group " + ABTestGroupName(group));
  // Set before the event is raised, so a listener that reads testResults finds this group's name;
  // it is empty when the test has no name for the group.
  test->testResults = test->NameOfGroup(group).value_or(std::string());
  test->OnABTestReady(group);
}

void AbTestService::StartABTestService() {
  engine::Log::Detail("NIM_DEBUG:: StartABTestService");
  // Set ahead of the early returns, so a later ForceGroup announces at once whichever path this
  // start takes.
  started_ = true;
  if (forcedGroup) {
    DebugLog("Forced group " + ABTestGroupName(*forcedGroup) + "; no request");
    Announce(*forcedGroup);
    return;
  }
  // A player keeps the group first assigned; only the default name (written when the analytics
  // service was not ready) or nothing means asking.
  const std::string stored = AbTestGroup();
  ABTest* test = abTest.get();
  // A stored name that abOptions no longer lists also falls through to a new request.
  if (test && !stored.empty() && stored != test->GetDefaultGroup() && test->abOptions.count(stored)) {
    DebugLog("Stored group " + stored + "; no request");
    test->SetABResult(stored);
    return;
  }
  engine::Log::Detail("NIM_DEBUG:: StartABTestService:: Register event");
  if (!readySubscription_)
    readySubscription_ = PublisherSdk::Get().AnalyticsReady.Subscribe([this](bool ready) { OnAnalyticsReadyEvent(ready); });
  // The service may have come up before anyone listened.
  if (PublisherSdk::Get().IsAnalyticsReady()) OnAnalyticsReadyEvent(true);
}

// Ready leads to one request however often the event comes. Not ready stores the default name,
// which StartABTestService does not accept as an assignment, so a later start asks again.
void AbTestService::OnAnalyticsReadyEvent(bool isAnalyticsReady) {
  DebugLog(std::string("OnAnalyticsReadyEvent -> isAnalyticsReady = ") + Bool(isAnalyticsReady) +
           ", IsAbTestGroupObtained = " + Bool(IsAbTestGroupObtained()) +
           ", hasRequestedAbTestGroup = " + Bool(hasRequestedAbTestGroup));
  if (isAnalyticsReady) {
    if (hasRequestedAbTestGroup) return;
    hasRequestedAbTestGroup = true;
    RequestAbTestGroup();
    return;
  }
  if (ABTest* test = abTest.get()) SetAbTestGroup(test->GetDefaultGroup());
}

void AbTestService::RequestAbTestGroup() {
  ABTest* test = abTest.get();
  const std::string name = test ? test->GetTestName() : std::string();
  DebugLog("RequestAbTestGroup -> DECISION_POINT = " + DECISION_POINT + ", TEST_NAME = " + name);
  SendDecisionPoint({{"testName", name}});
}

bool AbTestService::SendDecisionPoint(const SdkParameters& parameters) {
  // The answer may arrive after this object is gone; the handle then yields null and the answer is
  // dropped.
  engine::Handle<AbTestService> self = this;
  return PublisherSdk::Get().RequestDecision(
      DECISION_POINT, parameters,
      [self](const std::string& point, const SdkParameters& response) {
        if (AbTestService* s = self.get()) s->OnEngagementRequestComplete(point, response);
      },
      5.0f);
}

// Text in "gldVersion" is taken as it is, a missing entry or empty text becomes the Control
// group's name, and any other type is passed on as no value: a number 3 there gives SetABResult a
// nullopt and stores nothing.
void AbTestService::OnEngagementRequestComplete(const std::string& decisionPoint, const SdkParameters& response) {
  DebugLog("OnEngagementRequestComplete -> decisionPoint = " + decisionPoint + ", response = " + response.dump());
  std::optional<std::string> result = std::string();
  const SdkParameters* parameters = response.is_object() && response.contains("parameters") ? &response["parameters"] : nullptr;
  if (!parameters || !parameters->is_object() || !parameters->contains("gldVersion")) {
    engine::Log::Warning("Error parsing response from OnEngagementRequestComplete. Error: {}",
                         !parameters ? "no \"parameters\" entry"
                         : !parameters->is_object() ? "\"parameters\" is not a dictionary"
                                                    : "no \"gldVersion\" entry");
  } else if (const SdkParameters& value = (*parameters)["gldVersion"]; value.is_string()) {
    result = value.get<std::string>();
  } else {
    result = std::nullopt;  // present but not text: no value
  }
  // The fallback then takes the same steps as a real answer, so it is stored too if abOptions
  // lists its name.
  if (result && result->empty()) result = ABTestGroupName(ABTestGroup::Control);
  DebugLog("OnEngagementRequestComplete:: Before SetABResult");
  ABTest* test = abTest.get();
  if (!test) return;
  test->SetABResult(result);
  // An answer that names a group of the test is the player's for good.
  if (result && test->abOptions.count(*result)) SetAbTestGroup(*result);
}

}  // namespace trickshot
