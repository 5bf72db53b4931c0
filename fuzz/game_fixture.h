// What the data-file fuzz targets share: one engine with physics, the shipped and generated
// assets, the game's types and a store that keeps nothing, made once per process.
#pragma once

#include "engine/core/engine.h"
#include "engine/data/asset_store.h"

namespace trickshot::fuzz {

struct GameFixture {
  engine::Engine engine;
  engine::AssetStore store;
};

// The process's fixture, made on first use.
GameFixture& Fixture();

}  // namespace trickshot::fuzz
