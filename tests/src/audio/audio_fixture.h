// A running game with the generated sounds: an engine with the null audio backend, the asset store
// over the repository's and the build tree's assets, and a fresh progress store per test.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/platform/kv_store.h"
#include "src/audio/audio_types.h"
#include "src/audio/sound_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace trickshot::testing {

class AudioFixture : public ::testing::Test {
 protected:
  std::filesystem::path dataDir;
  std::unique_ptr<engine::AssetStore> store;
  std::unique_ptr<engine::Engine> engine;
  engine::NullAudioBackend* backend = nullptr;

  void SetUp() override {
    dataDir = std::filesystem::temp_directory_path() /
              ("trickshot-audio-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::KeyValueStore::OpenDefault(dataDir);
    RegisterAudioTypes();
    store = std::make_unique<engine::AssetStore>();
    store->AddDefaultRoots();
    engine = std::make_unique<engine::Engine>();
    auto null = std::make_unique<engine::NullAudioBackend>();
    backend = null.get();
    engine->AddSystem<engine::AudioSystem>(std::move(null));
  }
  void TearDown() override {
    engine.reset();
    store.reset();
    engine::KeyValueStore::ResetDefault();
    std::filesystem::remove_all(dataDir);
    SoundManager::lowpassTransitionDuration = [] { return 0.5f; };
  }
  // Runs frames of `seconds` each, `count` times.
  void Frames(int count, float seconds = 0.02f) {
    for (int i = 0; i < count; ++i) engine->RunFrame(seconds);
  }
  // The players of the pool that are switched on.
  static int BusyPlayers(SoundManager& m) {
    int busy = 0;
    for (auto& p : m.audioSources)
      if (p && p->sceneObject().activeSelf()) ++busy;
    return busy;
  }
};

}  // namespace trickshot::testing
