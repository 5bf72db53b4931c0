// The life of every level as four mission events, each sent through the publisher SDK's analytics
// to both of its back ends (the same parameter names, the mission number as text for one and as a
// number for the other). SendMissionEvent builds them and keeps the current mission's number; the
// level controller and the game manager call it at fixed points of the level flow. LogEvents sends.
#pragma once

#include "src/services/publisher_sdk.h"

#include <string>
#include <string_view>

namespace trickshot {

class LogEvents {
 public:
  // To the events back end with `eventsData`, then to the metrics back end with `metricsData`.
  static void Send(const std::string& eventName, const SdkParameters& eventsData, const SdkParameters& metricsData);
};

class SendMissionEvent {
 public:
  struct EventNames {
    static constexpr std::string_view missionStarted = "missionStarted";
    static constexpr std::string_view missionCompleted = "missionCompleted";
    static constexpr std::string_view missionFailed = "missionFailed";
    static constexpr std::string_view missionAbandoned = "missionAbandoned";
  };
  struct EventParams {
    static constexpr std::string_view isTutorial = "isTutorial";
    static constexpr std::string_view missionType = "missionType";
    static constexpr std::string_view missionID = "missionID";
    static constexpr std::string_view missionName = "missionName";
    static constexpr std::string_view missionStartedType = "missionStartedType";
    static constexpr std::string_view userLevel = "userLevel";  // not sent by the game
    static constexpr std::string_view userScore = "userScore";  // not sent by the game
  };

  // The 1-based level number of the current mission (-1 before the first), the previous one, the
  // current mission's start type, and the new-level bookkeeping. In memory only.
  static inline int currentLevel = -1;
  static inline int lastPlayedLevel = 0;
  static inline std::string missionType;
  static inline int lastNewLevel = -1;
  static inline bool isLevelNew = false;

  static void MissionStarted();
  static void MissionCompleted();
  static void MissionFailed();
  static void MissionAbandoned();
  static void SetLevelNew(bool isNew, int lastUnlocked);
  // "retry" for a restarted or replayed level, "new" for one not passed before, else "replay".
  static std::string GetMissionStartedType();
  static SdkParameters AddEventsInfo(SdkParameters data);
  static SdkParameters AddMetricsInfo(SdkParameters data);
  // Back to the state at start-up (tests).
  static void Reset();
};

}  // namespace trickshot
