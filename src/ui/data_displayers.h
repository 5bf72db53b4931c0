// Data displayers: a label (TextDataDisplayer) or an image (ImageDataDisplayer) that shows live
// game values and refreshes whenever the progress store reports a change. A text displayer's
// format is its own `formattingText` or the text `localizerId` names; placeholder {i} takes the
// i-th of `values`.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/graphic.h"
#include "src/game/player_data.h"
#include "src/ui/localization.h"

#include <string>
#include <vector>

namespace trickshot {

template <class T>
class TextDataDisplayerBase : public engine::Behaviour {
 public:
  bool updateOnPlayerDataChanges = true;
  std::vector<T> values;
  std::string formattingText;
  std::string localizerId;

  engine::Text* textComponent() {
    if (!_textComponent) _textComponent = GetComponent<engine::Text>();
    return _textComponent.get();
  }
  void SetText(const std::string& text) {
    if (engine::Text* t = textComponent()) t->text = text;
  }
  virtual std::string GetValue(T value) = 0;

  void OnEnable() override {
    if (values.empty()) updateOnPlayerDataChanges = false;  // a fixed caption keeps its text
    subscription_ = PlayerData::OnValueChanged.Subscribe([this] { DataChanged(); });
    DataChanged();
  }
  void OnDisable() override {
    PlayerData::OnValueChanged.Unsubscribe(subscription_);
    subscription_ = 0;
  }
  void DataChanged() {
    if (!updateOnPlayerDataChanges) return;
    std::string format = formattingText;
    if (!localizerId.empty()) formattingText = format = Localization::GetString(localizerId);
    if (format.empty()) {
      SetText(values.empty() ? std::string() : GetValue(values.front()));
    } else if (values.empty()) {
      SetText(format);
    } else {
      std::vector<std::string> params;
      for (T v : values) params.push_back(GetValue(v));
      SetText(Localization::Format(format, params));
    }
  }
  void DataChangedForce() {
    const bool was = updateOnPlayerDataChanges;
    updateOnPlayerDataChanges = true;
    DataChanged();
    updateOnPlayerDataChanges = was;
  }

 protected:
  engine::Handle<engine::Text> _textComponent;
  engine::SubscriptionId subscription_ = 0;
};

class TextDataDisplayer : public TextDataDisplayerBase<int> {
  TRICKSHOT_TYPE(TextDataDisplayer)
 public:
  enum Values { SelectedLevelNumber = 0, Bullet_CountMax = 100, Bullet_CountCurrent = 101 };
  // Shots left, shot total, or the last played level's 1-based number; "" for anything else.
  std::string GetValue(int value) override;
  void Reflect(engine::FieldVisitor& v) override;
};

template <class T>
class ImageDataDisplayerBase : public engine::Behaviour {
 public:
  T data{};
  engine::Image* image() {
    if (!_image) _image = GetComponent<engine::Image>();
    return _image.get();
  }
  virtual engine::SpritePtr GetSprite() = 0;
  virtual void SetupImageSettings() {}
  virtual void OnDataChanged() {
    if (engine::Image* i = image()) i->sprite = GetSprite();
    SetupImageSettings();
  }
  void OnEnable() override {
    subscription_ = PlayerData::OnValueChanged.Subscribe([this] { OnDataChanged(); });
    OnDataChanged();
  }
  void OnDisable() override {
    PlayerData::OnValueChanged.Unsubscribe(subscription_);
    subscription_ = 0;
  }

 protected:
  engine::Handle<engine::Image> _image;
  engine::SubscriptionId subscription_ = 0;
};

class ImageDataDisplayer : public ImageDataDisplayerBase<int> {
  TRICKSHOT_TYPE(ImageDataDisplayer)
 public:
  enum Values { Star = 0 };
  engine::SpritePtr GetSprite() override;
  void SetupImageSettings() override;
  void Reflect(engine::FieldVisitor& v) override { v.Field("data", data); }
};

}  // namespace trickshot
