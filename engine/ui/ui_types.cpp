/*
 * Makes the UI known to the rest of the engine: component types, properties that animations
 * address by name, and asset loaders. RegisterUiTypes does it all inside one guarded block, so
 * repeated calls add nothing. The font and texture loaders are thin wrappers, while LoadSpriteFile
 * checks a JSON file step by step before it builds a sprite. A loader that fails returns null, and
 * the reasons found here go into the source's report.
 */
#include "engine/ui/ui_types.h"

#include "engine/anim/property_binding.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/selectable.h"
#include "engine/ui/sprite.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace engine {

namespace {

std::shared_ptr<Asset> LoadSpriteFile(const AssetSource& source) {
  const auto text = source.ReadText();
  if (!text) return nullptr;
  // With exceptions turned off, malformed text gives a discarded value, which the next check
  // reports. That check also makes sure "texture" is a string, since get<std::string>() throws on
  // other types.
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("texture") || !j["texture"].is_string()) {
    source.report.Add(source.file.string(), "", "a sprite file needs {\"texture\": \"file.png\", ...}");
    return nullptr;
  }
  const std::string file = j["texture"].get<std::string>();
  // Only a bare file name passes: "a/b.png" and "../b.png" are both refused, and so is any name
  // with two dots in a row.
  if (file.find('/') != std::string::npos || file.find("..") != std::string::npos) {
    source.report.Add(source.file.string(), "texture", "the texture must lie beside the sprite file: '" + file + "'");
    return nullptr;
  }
  TexturePtr texture = LoadTexture(source.file.parent_path() / file);
  if (!texture) {
    source.report.Add(source.file.string(), "texture", "'" + file + "' cannot be read");
    return nullptr;
  }
  // A missing key counts as success and leaves the zeros in place; a key that is present must hold
  // exactly 4 numbers, so [4, 4, 4] fails. A failure may leave some values written, but the caller
  // then gives up.
  auto numbers = [&](const char* key, float* out) {
    if (!j.contains(key)) return true;
    const auto& a = j[key];
    if (!a.is_array() || a.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
      if (!a[i].is_number()) return false;
      out[i] = a[i].get<float>();
    }
    return true;
  };
  float rect[4] = {0, 0, 0, 0}, border[4] = {0, 0, 0, 0};
  if (!numbers("rect", rect) || !numbers("border", border)) {
    source.report.Add(source.file.string(), "", "\"rect\" and \"border\" must be lists of 4 numbers");
    return nullptr;
  }
  auto sprite = Sprite::Create(texture, {rect[0], rect[1], rect[2], rect[3]}, {border[0], border[1], border[2], border[3]});
  if (!sprite) source.report.Add(source.file.string(), "", "the rect or border does not fit the texture");
  return sprite;
}

// The accessors belong to Graphic, while the property is registered under the concrete type T, so
// each type needs its own call.
template <class T>
void RegisterColor() {
  PropertyBindings::RegisterColor<T>("color", &Graphic::GetColor, &Graphic::SetColor);
}

}  // namespace

void RegisterUiTypes() {
  // The flag is shared by the whole process. Concurrent callers wait until the first has finished,
  // and if the block throws, the next call tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterComponentType<RectTransform>();
    RegisterComponentType<Canvas>();
    RegisterComponentType<CanvasScaler>();
    RegisterComponentType<CanvasGroup>();
    RegisterComponentType<RectMask>();
    RegisterComponentType<SafeAreaFitter>();
    RegisterComponentType<Image>();
    RegisterComponentType<Text>();
    RegisterComponentType<TouchArea>();
    RegisterComponentType<Button>();
    RegisterComponentType<Toggle>();
    RegisterComponentType<Slider>();
    RegisterComponentType<ScrollRect>();
    RegisterComponentType<Scrollbar>();
    RegisterComponentType<InputField>();

    RegisterColor<Image>();
    RegisterColor<Text>();
    PropertyBindings::RegisterFloat<Image>("fillAmount", &Image::GetFillAmount, &Image::SetFillAmount);
    PropertyBindings::RegisterFloat<CanvasGroup>("alpha", &CanvasGroup::GetAlpha, &CanvasGroup::SetAlpha);
    PropertyBindings::RegisterFloat<Slider>("value", &Slider::GetValue, &Slider::SetValue);
    // Builds a getter and a setter for one axis of a Vec2 member: "sizeDelta.y" reads and writes
    // sizeDelta[1]. The field and axis are captured by value because the accessors outlive this
    // call. The static_cast is unchecked and relies on the binding being used with RectTransform
    // components only.
    auto rectFloat = [](const char* name, Vec2 RectTransform::*field, int axis) {
      PropertyBindings::RegisterFloat(RectTransform::kTypeName, name,
                                      {[field, axis](Component& c) { return (static_cast<RectTransform&>(c).*field)[axis]; },
                                       [field, axis](Component& c, float v) { (static_cast<RectTransform&>(c).*field)[axis] = v; }});
    };
    rectFloat("anchoredPosition.x", &RectTransform::anchoredPosition, 0);
    rectFloat("anchoredPosition.y", &RectTransform::anchoredPosition, 1);
    rectFloat("sizeDelta.x", &RectTransform::sizeDelta, 0);
    rectFloat("sizeDelta.y", &RectTransform::sizeDelta, 1);

    // The stated return type turns the font pointer into the Asset pointer that all the loaders
    // here return.
    RegisterAssetLoader<Font>("ui-font", "font", [](const AssetSource& source) -> std::shared_ptr<Asset> {
      std::string error;
      auto font = Font::LoadFile(source.file, error);
      if (!font) source.report.Add(source.file.string(), "", "font " + error);
      return font;
    });
    RegisterAssetLoader<Sprite>("ui-sprite", "sprite", LoadSpriteFile);
    RegisterAssetLoader<Texture>("texture", "png", [](const AssetSource& source) -> std::shared_ptr<Asset> {
      auto texture = LoadTexture(source.file);
      if (!texture) source.report.Add(source.file.string(), "", "the image cannot be read");
      return texture;
    });
  });
}

}  // namespace engine
