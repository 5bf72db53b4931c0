// The built-in test scene the app shows until the game's levels exist: a sand floor, a few
// low-poly props in the theme's palette, a capsule character, an aim line, a spark burst, a
// trail, a decal, the tilted top-down camera and the sun. The character turns to face the
// pointer while it is held, so scripted input has a visible, reportable effect.
#pragma once

#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace trickshot::test_scene {

using engine::Vec3;

// Where things are, for the smoke test that checks the screenshot.
inline constexpr Vec3 kRedBoxCenter{-2.2f, 0.75f, 3.0f};
inline constexpr float kRedBoxSize = 1.5f;
inline constexpr Vec3 kBlueBoxCenter{2.4f, 1.0f, 8.5f};
inline constexpr Vec3 kOrangeCylinderCenter{-1.2f, 1.0f, 13.0f};
inline constexpr Vec3 kCharacterFeet{0.0f, 0.0f, -2.0f};
inline constexpr Vec3 kSparksCenter{2.8f, 2.2f, 1.0f};
inline constexpr Vec3 kLineStart{0.0f, 1.0f, -1.5f};
inline constexpr Vec3 kLineEnd{-2.0f, 1.0f, 2.1f};
// The sun's Euler angles (degrees): high and from the front left, so shadows fall right and back.
inline constexpr Vec3 kSunEuler{52.0f, 55.0f, 0.0f};
// Theme colours (the "Sunny" floor and the default prop palette).
inline constexpr engine::Color kFloor{0.91f, 0.835f, 0.69f, 1};
inline constexpr engine::Color kRed{0.898f, 0.224f, 0.208f, 1};
inline constexpr engine::Color kBlue{0.361f, 0.486f, 0.98f, 1};
inline constexpr engine::Color kOrange{0.984f, 0.549f, 0.0f, 1};

// Fills `scene` with the test scene.
void Build(engine::Scene& scene);

// The yaw in degrees the character faces now (0 = +Z), for reports.
float CharacterYaw(const engine::Scene& scene);

}  // namespace trickshot::test_scene
