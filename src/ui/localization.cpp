/*
 * Loads the text and alert tables from one JSON asset and answers lookups by name. The static
 * getters call Init themselves, so the first lookup triggers the load and callers need no set-up
 * order. Lookups scan the tables from the front, which makes the first of several equal names win.
 */
#include "src/ui/localization.h"

#include "engine/core/log.h"

#include "engine/data/field_ranges.h"
#include "engine/data/json_io.h"

#include <algorithm>

namespace trickshot {

void Localization::Init() {
  if (isInit) return;
  // Set before loading, so a failed load is not tried again at every lookup.
  isInit = true;
  LoadFromJson();
}

void Localization::LoadFromJson() {
  textData.clear();
  alertData.clear();
  engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
  std::shared_ptr<engine::TextAsset> file = store ? store->Load<engine::TextAsset>("TextData") : nullptr;
  if (!file) {
    engine::Log::Warning("Localization: no text asset \"TextData\"; every text shows its id");
    return;
  }
  ParseTextData(file->text(), "TextData");
}

bool Localization::ParseTextData(std::string_view json, std::string_view fileName) {
  engine::DataReport report;  // each problem is logged as it is found
  return ParseTextData(json, fileName, report);
}

bool Localization::ParseTextData(std::string_view json, std::string_view fileName, engine::DataReport& report) {
  // Cleared before parsing: a failed parse leaves empty tables, not the previous texts.
  textData.clear();
  alertData.clear();
  const std::optional<engine::Json> parsed = engine::ParseJson(json, fileName, report);
  if (!parsed || !parsed->is_object()) {
    engine::Log::Warning("Localization: {} is not a JSON object; no texts loaded", fileName);
    return false;
  }
  const engine::Json& doc = *parsed;
  // A missing or non-string member becomes an empty string, which GetString later treats as no
  // text.
  auto text = [](const engine::Json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // A section that is absent or not an array is skipped, and the parse still returns true.
  if (auto it = doc.find("textData"); it != doc.end() && it->is_array())
    for (const auto& e : *it) {
      if (!e.is_object()) continue;
      textData.push_back({text(e, "name"), text(e, "text")});
    }
  if (auto it = doc.find("alertData"); it != doc.end() && it->is_array())
    for (const auto& e : *it) {
      if (!e.is_object()) continue;
      LocalizedAlert a{text(e, "name"), text(e, "header"), text(e, "body"), {}};
      if (auto b = e.find("buttons"); b != e.end() && b->is_array())
        for (const auto& caption : *b)
          if (caption.is_string()) a.buttons.push_back(caption.get<std::string>());
      alertData.push_back(std::move(a));
    }
  // Texts are laid out every frame they show: the range table bounds their sizes and counts.
  engine::CheckFieldRanges("TextData", [this](engine::FieldVisitor& v) {
    v.Field("textData", textData);
    v.Field("alertData", alertData);
  }, fileName, "", report);
  return true;
}

void Localization::SortLists() {
  // The stable sort keeps equal names in file order, so GetString still finds the same entry
  // first.
  std::stable_sort(textData.begin(), textData.end(), [](auto& a, auto& b) { return a.name < b.name; });
  std::stable_sort(alertData.begin(), alertData.end(), [](auto& a, auto& b) { return a.name < b.name; });
}

std::string Localization::GetString(std::string_view id) {
  if (Localization* l = Instance()) {
    l->Init();
    for (const LocalizedData& d : l->textData)
      if (d.name == id) {
        // An empty first match ends the search; a later entry with the same name is not tried.
        if (d.text.empty()) break;
        return d.text;
      }
  }
  engine::Log::Warning("No text for id: {}", id);
  return std::string(id);
}

// Copies the format and swaps in parameters in one pass: "Level {0}" with "12" gives "Level 12".
// Inserted text is not scanned again, so braces inside a parameter stay as they are.
std::string Localization::Format(std::string_view format, const std::vector<std::string>& strParams) {
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{') {
      const size_t close = format.find('}', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        const std::string_view digits = format.substr(i + 1, close - i - 1);
        // At most three digits, which keeps std::stoi in range; "{1000}" is copied as plain text.
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) && digits.size() < 4) {
          const size_t n = size_t(std::stoi(std::string(digits)));
          if (n < strParams.size()) {
            out += strParams[n];
            i = close;
            continue;
          }
        }
      }
    }
    // Only this one character is copied, so scanning resumes right after an unmatched brace:
    // "{{0}" still has its inner placeholder filled.
    out += format[i];
  }
  return out;
}

std::string Localization::GetStringFormatted(std::string_view id, const std::vector<std::string>& strParams) {
  return Format(GetString(id), strParams);
}

std::optional<LocalizedAlert> Localization::GetAlert(AlertTypes id) {
  // Alerts are keyed by the decimal text of the number, so value 3 looks for the name "3".
  const std::string name = std::to_string(int(id));
  if (Localization* l = Instance()) {
    l->Init();
    for (const LocalizedAlert& a : l->alertData)
      if (a.name == name) return a;
  }
  engine::Log::Warning("No alert for id: {}", name);
  return std::nullopt;
}

void Localization::Reflect(engine::FieldVisitor& v) {
  v.Field("textData", textData);
  v.Field("alertData", alertData);
  v.Field("localizationJsonPath", localizationJsonPath);
}

}  // namespace trickshot
