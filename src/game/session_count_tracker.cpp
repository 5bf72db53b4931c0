/*
 * Adds one to a stored count when the publisher SDK raises NewSession, between Awake and
 * OnDestroy. The count lives in the store rather than in the object, so the static accessors work
 * without an instance.
 */
#include "src/game/session_count_tracker.h"

#include "engine/core/log.h"
#include "engine/platform/kv_store.h"
#include "src/services/publisher_sdk.h"

namespace trickshot {

SessionCountTracker* SessionCountTracker::_instance = nullptr;

int SessionCountTracker::SessionCount() { return engine::KeyValueStore::Default().GetInt(kKey, 0); }

void SessionCountTracker::SetSessionCount(int count) { engine::KeyValueStore::Default().SetInt(kKey, count); }

void SessionCountTracker::Awake() {
  subscription_ = PublisherSdk::Get().NewSession.Subscribe([this] { OnNewSession(); });
  _instance = this;
}

void SessionCountTracker::OnDestroy() {
  PublisherSdk::Get().NewSession.Unsubscribe(subscription_);
  // Another tracker may have taken over _instance in its own Awake, so it is cleared only if it
  // still points here.
  if (_instance == this) _instance = nullptr;
}

void SessionCountTracker::OnNewSession() {
  SetSessionCount(SessionCount() + 1);
  engine::Log::Detail("Session #{}", SessionCount());
}

}  // namespace trickshot
