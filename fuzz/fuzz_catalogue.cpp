// The funnel and the catalogue: a funnel or catalogue document through the data-asset loader,
// then what the game derives from it (the level list resolved against the shipped levels, the
// weapon-unlock levels and their queries, the boss-funnel rule).
#include "engine/data/data_asset.h"
#include "fuzz/game_fixture.h"
#include "src/game/level_assets.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trickshot::fuzz::GameFixture& f = trickshot::fuzz::Fixture();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::DataReport report;
  std::optional<engine::Json> json = engine::ParseJson(text, "Fuzz", report);
  if (!json) return 0;
  std::shared_ptr<engine::DataAsset> asset = engine::DataAssetFromJson(*json, "Fuzz", report, &f.store);
  if (auto* funnel = dynamic_cast<trickshot::LevelFunnelDataAsset*>(asset.get())) {
    funnel->Init();
    funnel->ValidateLevels();
    for (int i : {-1, 0, 1, 4, funnel->GetAmountOfLevels() - 1, funnel->GetAmountOfLevels(), INT_MAX})
      (void)funnel->GetLevel(i);
    (void)funnel->GetLevel("L01");
  } else if (auto* catalogue = dynamic_cast<trickshot::LevelAssets*>(asset.get())) {
    for (trickshot::LevelAssets::FunnelData& entry : catalogue->funnelData)
      if (entry.funnel) entry.funnel->Init();
    catalogue->SetWeaponUnlockLevel();
    for (int i : {INT_MIN, -1, 0, 3, 6, 14, INT_MAX}) {
      (void)catalogue->GetUnlockBulletAtLevel(i);
      (void)catalogue->GetNextUnlockBulletAtLevel(i);
      (void)catalogue->GetWeaponUnlockLevel(i);
      (void)catalogue->GetPreviousWeaponUnlockLevel(i);
    }
  }
  return 0;
}
