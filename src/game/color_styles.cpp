/*
 * Lists the stored fields of the themes and answers lookups of themes and curves. A level's theme
 * is worked out from its index, while named themes and curves are found by a linear search in
 * which the first match wins. The static lookups go through Instance() and have an answer ready
 * for a missing asset or an empty list. Themes are handed out as pointers into the colorStyles
 * vector, so they hold only while that vector is unchanged; curves are returned by value.
 */
#include "src/game/color_styles.h"

#include "engine/core/log.h"
#include "src/foundation/text_compare.h"

#include <algorithm>

namespace trickshot {

void ColorStyleData::Reflect(engine::FieldVisitor& v) {
  v.Field("name", name);
  v.Field("objectsMaterial", objectsMaterial);
  v.Field("floorMaterial", floorMaterial);
  v.Field("characterMaterial", characterMaterial);
  v.Field("forcefieldMaterial", forcefieldMaterial);
  v.Field("characterHighlightColor", characterHighlightColor);
  v.Field("gunLineColorGradient", gunLineColorGradient);
  v.Field("bulletTrailColorGradient", bulletTrailColorGradient);
  v.Field("starColor", starColor);
  v.Field("starEmptyColor", starEmptyColor);
  v.Field("inGameUIColor", inGameUIColor);
  v.Field("colorMaterial", colorMaterial);
  v.Field("ropeMaterial", ropeMaterial);
  v.Field("buttonColors", buttonColors);
}

void ColorStyles::Reflect(engine::FieldVisitor& v) {
  v.Field("characterHighlightMaterial", characterHighlightMaterial);
  v.Field("colorStyles", colorStyles);
  v.Field("dynamicObjectColorDefault", dynamicObjectColorDefault);
  v.Field("moveableObjectColorDefault", moveableObjectColorDefault);
  v.Field("bombObjectColorDefault", bombObjectColorDefault);
  v.Field("spinningObjectColorDefault", spinningObjectColorDefault);
  v.Field("attractorsObjectColorDefault", attractorsObjectColorDefault);
  v.Field("forceFieldObjectColorDefault", forceFieldObjectColorDefault);
  v.Field("destructibleObjectColorDefault", destructibleObjectColorDefault);
  v.Field("timesShowingTheme", timesShowingTheme);
  v.Field("timesShowingThemeBoss", timesShowingThemeBoss);
}

const ColorStyleData* ColorStyles::GetTheme(int aLevelIndex) const {
  if (colorStyles.empty()) return nullptr;
  // An empty isBossFunnel function counts as not being in the boss funnel, since calling it would
  // throw.
  int times = isBossFunnel && isBossFunnel() ? timesShowingThemeBoss : timesShowingTheme;
  times = std::max(1, times);  // a zero would divide by zero: one level per theme instead
  int count = int(colorStyles.size());
  // With times 2 and three themes, levels 0 to 5 use themes 0, 0, 1, 1, 2, 2 and level 6 starts
  // again at 0. Adding count keeps a negative index in range: -2 / 2 is -1, which becomes theme 2.
  int index = ((aLevelIndex / times) % count + count) % count;
  return &colorStyles[size_t(index)];
}

// Unlike GetCurve, this match is case-sensitive.
const ColorStyleData* ColorStyles::GetColorStyle(std::string_view aName) {
  ColorStyles* styles = Instance();
  if (!styles || styles->colorStyles.empty()) return nullptr;
  for (const ColorStyleData& s : styles->colorStyles)
    if (s.name == aName) return &s;
  engine::Log::Warning("No colorStyle with name: {}", aName);
  return &styles->colorStyles.front();
}

std::vector<std::string> ColorStyles::GetAllThemeNames() {
  std::vector<std::string> names;
  if (ColorStyles* styles = Instance())
    for (const ColorStyleData& s : styles->colorStyles) names.push_back(s.name);
  return names;
}

engine::AnimationCurve CurveManager::GetCurve(std::string_view curveName) {
  CurveManager* manager = Instance();
  // The fallback line runs from (0, 0) to (1, 1), so callers get a usable curve even without the
  // asset.
  if (!manager || manager->curves.empty()) return engine::AnimationCurve::Linear(0, 0, 1, 1);
  for (const CurveData& c : manager->curves)
    if (EqualsIgnoreCase(c.name, curveName)) return c.curve;
  return manager->curves.front().curve;
}

std::vector<std::string> CurveManager::GetCurveNames() {
  std::vector<std::string> names;
  if (CurveManager* manager = Instance())
    for (const CurveData& c : manager->curves) names.push_back(c.name);
  return names;
}

}  // namespace trickshot
