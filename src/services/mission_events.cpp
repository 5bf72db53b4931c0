/*
 * Sends the mission events of a level and keeps, in static fields, the mission they describe.
 * MissionStarted has to come first: it sets the level number and start type that the completed,
 * failed and abandoned events repeat. Each event builds its parameters twice, once for each
 * analytics target.
 */
#include "src/services/mission_events.h"

#include "engine/core/log.h"
#include "src/game/game_manager.h"
#include "src/game/player_data.h"

#include <exception>

namespace trickshot {

void LogEvents::Send(const std::string& eventName, const SdkParameters& eventsData, const SdkParameters& metricsData) {
  PublisherSdk& sdk = PublisherSdk::Get();
  sdk.LogEvent(AnalyticsTarget::Events, eventName, eventsData, false, false);
  sdk.LogEvent(AnalyticsTarget::Metrics, eventName, metricsData, false, false);
}

// Compares the 1-based currentLevel with the unlocked index, so currentLevel must already be set.
// With an index of 4, level 5 is "new" and level 4 is "replay"; a replay flagged by the game
// manager wins over both.
std::string SendMissionEvent::GetMissionStartedType() {
  GameManager* manager = GameManager::Existing();
  if (manager && manager->isReplay) return "retry";
  return PlayerData::UnlockedLevelIdx() < currentLevel ? "new" : "replay";
}

SdkParameters SendMissionEvent::AddEventsInfo(SdkParameters data) {
  data[std::string(EventParams::isTutorial)] = false;
  data[std::string(EventParams::missionType)] = "levels";
  data[std::string(EventParams::missionID)] = std::to_string(currentLevel);
  data[std::string(EventParams::missionName)] = std::to_string(currentLevel);
  data[std::string(EventParams::missionStartedType)] = missionType;
  return data;
}

SdkParameters SendMissionEvent::AddMetricsInfo(SdkParameters data) {
  data[std::string(EventParams::isTutorial)] = false;
  data[std::string(EventParams::missionType)] = "levels";
  data[std::string(EventParams::missionID)] = currentLevel;
  data[std::string(EventParams::missionName)] = std::to_string(currentLevel);
  data[std::string(EventParams::missionStartedType)] = missionType;
  return data;
}

namespace {
void SendBoth(std::string_view name) {
  LogEvents::Send(std::string(name), SendMissionEvent::AddEventsInfo(SdkParameters::object()),
                  SendMissionEvent::AddMetricsInfo(SdkParameters::object()));
}
}  // namespace

void SendMissionEvent::MissionStarted() {
  // The order matters: the old number is saved before it is overwritten, and the start type is
  // worked out from the new one. A looped index of 0 gives level 1.
  lastPlayedLevel = currentLevel;
  currentLevel = PlayerData::LoopedLevelIdx() + 1;
  missionType = GetMissionStartedType();
  SendBoth(EventNames::missionStarted);
}

void SendMissionEvent::MissionCompleted() {
  try {
    // The same comparison as for "new", so a replayed level leaves the status alone. It has to run
    // before the unlocked index reaches this level.
    if (PlayerData::UnlockedLevelIdx() < currentLevel) PlayerData::SetNewLevelStatus(1);
    SendBoth(EventNames::missionCompleted);
  } catch (const std::exception& e) {
    // A failure to report ends here as a log line and does not break the caller's level flow.
    engine::Log::Error("missionCompleted: {}", e.what());
  }
}

void SendMissionEvent::MissionFailed() { SendBoth(EventNames::missionFailed); }

void SendMissionEvent::MissionAbandoned() {
  try {
    SendBoth(EventNames::missionAbandoned);
  } catch (const std::exception& e) {
    engine::Log::Error("missionAbandoned: {}", e.what());
  }
}

void SendMissionEvent::SetLevelNew(bool isNew, int lastUnlocked) {
  if (lastUnlocked == lastNewLevel) return;
  PlayerData::SetNewLevelStatus(0);
  isLevelNew = isNew;
}

void SendMissionEvent::Reset() {
  currentLevel = -1;
  lastPlayedLevel = 0;
  missionType.clear();
  lastNewLevel = -1;
  isLevelNew = false;
}

}  // namespace trickshot
