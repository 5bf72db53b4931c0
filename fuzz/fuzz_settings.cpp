// The settings and the text data: any data asset document (the settings asset, themes, curves,
// layers) through the data-asset loader and its range checks, the same text through the text
// table's parser, and the settings' own look-ups on what loaded.
#include "engine/data/data_asset.h"
#include "fuzz/game_fixture.h"
#include "src/game/game_settings.h"
#include "src/ui/localization.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trickshot::fuzz::GameFixture& f = trickshot::fuzz::Fixture();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::DataReport report;
  if (std::optional<engine::Json> json = engine::ParseJson(text, "Fuzz", report)) {
    std::shared_ptr<engine::DataAsset> asset = engine::DataAssetFromJson(*json, "Fuzz", report, &f.store);
    if (auto* settings = dynamic_cast<trickshot::GameSettings*>(asset.get())) {
      settings->Init();
      settings->OnValueChanged();
      for (int type = 0; type < 5; ++type) (void)settings->player.GetBulletSetting(trickshot::BulletType(type));
      (void)settings->player.GetAttractorData("radio");
      (void)engine::DataAssetToJson(*settings, report);
    }
  }
  trickshot::Localization texts;
  texts.ParseTextData(text, "TextData");
  texts.SortLists();
  for (const trickshot::LocalizedData& d : texts.textData) (void)trickshot::Localization::Format(d.text, {"1", "2"});
  return 0;
}
