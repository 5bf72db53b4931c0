// Colour themes and named curves, both stored data assets. A level is drawn in one theme, picked
// by its index; curves are looked up by name ignoring letter case.
#pragma once

#include "engine/anim/curve.h"
#include "engine/anim/gradient.h"
#include "engine/render/material.h"
#include "src/foundation/asset_singleton.h"

#include <memory>
#include <string>
#include <vector>

namespace trickshot {

struct ColorStyleData {
  std::string name;
  std::shared_ptr<engine::Material> objectsMaterial;
  std::shared_ptr<engine::Material> floorMaterial;
  std::shared_ptr<engine::Material> characterMaterial;
  std::shared_ptr<engine::Material> forcefieldMaterial;
  engine::Color characterHighlightColor = engine::Color::White();
  engine::Gradient gunLineColorGradient;
  engine::Gradient bulletTrailColorGradient;
  engine::Color starColor = engine::Color::White();
  engine::Color starEmptyColor = engine::Color::White();
  engine::Color inGameUIColor = engine::Color::White();
  std::shared_ptr<engine::Material> colorMaterial;
  std::shared_ptr<engine::Material> ropeMaterial;
  std::vector<engine::Color> buttonColors;
  void Reflect(engine::FieldVisitor& v);
};

class ColorStyles : public SingletonAssetCustom<ColorStyles> {
  TRICKSHOT_TYPE(ColorStyles)
 public:
  std::shared_ptr<engine::Material> characterHighlightMaterial;
  std::vector<ColorStyleData> colorStyles;
  int dynamicObjectColorDefault = 0;
  int moveableObjectColorDefault = 0;
  int bombObjectColorDefault = 0;
  int spinningObjectColorDefault = 0;
  int attractorsObjectColorDefault = 0;
  int forceFieldObjectColorDefault = 0;
  int destructibleObjectColorDefault = 0;
  int timesShowingTheme = 2;      // consecutive levels sharing one theme
  int timesShowingThemeBoss = 2;  // the same in the boss funnel

  void Init() override {}
  void UpdatePreview() {}
  void OnValueChanged() override {}
  void Reflect(engine::FieldVisitor& v) override;

  // The theme of a level: (index / times) mod the number of themes; null without themes.
  const ColorStyleData* GetTheme(int aLevelIndex) const;
  // The first theme with exactly this name; else a warning and the first theme (null without any).
  static const ColorStyleData* GetColorStyle(std::string_view aName);
  static std::vector<std::string> GetAllThemeNames();
  // Whether the active funnel is the boss funnel (the level catalogue installs this).
  static inline std::function<bool()> isBossFunnel = [] { return false; };
};

class CurveManager : public SingletonAsset<CurveManager> {
  TRICKSHOT_TYPE(CurveManager)
 public:
  struct CurveData {
    std::string name;
    engine::AnimationCurve curve;
    void Reflect(engine::FieldVisitor& v) {
      v.Field("name", name);
      v.Field("curve", curve);
    }
  };
  std::vector<CurveData> curves;

  void Init() override {}
  void Reflect(engine::FieldVisitor& v) override { v.Field("curves", curves); }
  // The curve named so, ignoring letter case; else the first curve (a straight line without any).
  static engine::AnimationCurve GetCurve(std::string_view curveName);
  static std::vector<std::string> GetCurveNames();
};

}  // namespace trickshot
