// Localization: the game's text table and alert table, read once from the text asset "TextData"
// (assets/TextData.json). Screens take every caption from here by id; texts may hold numbered
// placeholders ({0}, {1} ...) that GetStringFormatted fills.
//
//   {"textData":  [{"name": "LevelComplete", "text": "关卡{0}完成"}, ...],
//    "alertData": [{"name": "0", "header": "...", "body": "...", "buttons": ["..."]}, ...]}
#pragma once

#include "engine/data/data_report.h"
#include "src/foundation/asset_singleton.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trickshot {

struct LocalizedData {
  std::string name;
  std::string text;
  void Reflect(engine::FieldVisitor& v) {
    v.Field("name", name);
    v.Field("text", text);
  }
};

struct LocalizedAlert {
  std::string name;
  std::string header;
  std::string body;
  std::vector<std::string> buttons;
  void Reflect(engine::FieldVisitor& v) {
    v.Field("name", name);
    v.Field("header", header);
    v.Field("body", body);
    v.Field("buttons", buttons);
  }
};

// Alerts are named by number in this game (no named alert types yet).
enum class AlertTypes : int {};

class Localization : public SingletonAsset<Localization> {
  TRICKSHOT_TYPE(Localization)
 public:
  std::vector<LocalizedData> textData;
  std::vector<LocalizedAlert> alertData;
  bool isInit = false;
  std::string localizationJsonPath = "assets/TextData.json";  // where the file is edited

  // Loads the tables the first time only.
  void Init() override;
  // Reads "TextData"; an unreadable or malformed file leaves both tables empty (and says so).
  void LoadFromJson();
  // Parses the text data file's JSON into the tables; false (tables empty) when it is unusable.
  // Problems (malformed text, texts and lists past their ranges) are logged, and kept in
  // `report` when one is given.
  bool ParseTextData(std::string_view json, std::string_view fileName);
  bool ParseTextData(std::string_view json, std::string_view fileName, engine::DataReport& report);
  void SortLists();

  // The text of the first entry named `id`; the id itself (and a warning) when there is none or
  // it is empty.
  static std::string GetString(std::string_view id);
  // GetString(id) with {0}, {1} ... replaced by the parameters (unknown placeholders stay).
  static std::string GetStringFormatted(std::string_view id, const std::vector<std::string>& strParams);
  // The alert named by the number `id`; nothing (and a warning) when there is none.
  static std::optional<LocalizedAlert> GetAlert(AlertTypes id);
  // Fills {0}, {1} ... in `format`.
  static std::string Format(std::string_view format, const std::vector<std::string>& strParams);

  void Reflect(engine::FieldVisitor& v) override;
};

// The text ids the screens use.
namespace TextIds {
inline constexpr std::string_view LevelTitle = "LevelTitle";        // 关卡{0}
inline constexpr std::string_view LevelComplete = "LevelComplete";  // 关卡{0}完成
inline constexpr std::string_view LevelFailed = "LevelFailed";      // 关卡{0}失败
inline constexpr std::string_view TryAgain = "TryAgain";
inline constexpr std::string_view BossFight = "BossFight";
}  // namespace TextIds

}  // namespace trickshot
