// AbTestService: asks the publisher SDK's decision point for the player's A/B group once the SDK's
// analytics service is ready, hands the answer to ABTest (which announces the group) and keeps the
// group in the key-value store, so a player stays in the group first assigned: later runs announce
// the stored group without asking again. A group can be forced for a run (the command line, the
// debug menu); a forced group is announced but not stored. One instance, kept across scene loads.
#pragma once

#include "engine/platform/kv_store.h"
#include "src/foundation/singleton.h"
#include "src/services/ab_test.h"
#include "src/services/publisher_sdk.h"

#include <optional>
#include <string>

namespace trickshot {

class AbTestService : public SingletonCreate<AbTestService> {
  TRICKSHOT_TYPE(AbTestService)
 public:
  static constexpr std::string_view ABTEST_CURRENT_VERSION_KEY = "abtest_version";
  static constexpr std::string_view ABTEST_GROUP_KEY = "abtest_group";
  static constexpr std::string_view LOG_TAG = "NIM_DEBUG:: ABTEST:: ";

  int ABTEST_VERSION = 1;
  std::string DECISION_POINT = "needGLD";
  engine::Handle<ABTest> abTest;
  bool hasRequestedAbTestGroup = false;

  // The group every run of this process plays, whatever the decision point or the store say
  // (set before the service starts, or through ForceGroup).
  static inline std::optional<ABTestGroup> forcedGroup;
  // Plays `group` from now on in this process: announced at once when the service has started.
  static void ForceGroup(ABTestGroup group);

  // The stored group name ("abtest_group"); empty when none.
  static std::string AbTestGroup();
  // Stores the name with the current version and saves the store at once.
  void SetAbTestGroup(const std::string& name);
  int AbTestCurrentVersion() const;
  static bool IsAbTestGroupObtained() { return !AbTestGroup().empty(); }

  void Awake() override;
  void OnDestroy() override;
  // The services wrapper's start-up step: the forced or stored group, else a request once the
  // analytics service is ready.
  void StartABTestService();
  bool started() const { return started_; }
  void ResetAbTestGroup() { SetAbTestGroup(""); }
  void RequestAbTestGroup();
  bool SendDecisionPoint(const SdkParameters& parameters);
  void OnAnalyticsReadyEvent(bool isAnalyticsReady);
  void OnEngagementRequestComplete(const std::string& decisionPoint, const SdkParameters& response);
  static void DebugLog(const std::string& line);
  void Reflect(engine::FieldVisitor& v) override;

 private:
  // The announcement of a group chosen here (forced or stored) rather than answered.
  void Announce(ABTestGroup group);
  engine::SubscriptionId readySubscription_ = 0;
  bool started_ = false;
};

}  // namespace trickshot
