// Math types and helpers in the engine's convention: left-handed, +Y up, +Z forward, angles in
// degrees, Euler angles applied Z then X then Y. The numbers of a rotation are those of the usual
// right-handed formulas (a +90 degree yaw turns +Z into +X), so GLM serves as it is.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

// A linear RGBA colour, each channel 0..1 (HDR values above 1 allowed).
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  // From "#RRGGBB" or "#RRGGBBAA"; false (and the colour unchanged) for anything else.
  static bool FromHex(const std::string& text, Color& out);
  std::string ToHex() const;
  Vec4 ToVec4() const { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
};

Color operator*(const Color& c, float f);
Color operator*(const Color& a, const Color& b);
Color operator+(const Color& a, const Color& b);

namespace math {

constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 1.0f / kRad2Deg;
constexpr float kEpsilon = 1e-6f;

inline Vec3 Forward() { return {0, 0, 1}; }
inline Vec3 Up() { return {0, 1, 0}; }
inline Vec3 Right() { return {1, 0, 0}; }

// Rotation from Euler angles in degrees, applied Z, then X, then Y.
Quat Euler(const Vec3& degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
// The Euler angles (degrees, each in [0, 360)) that Euler() turns back into `q`.
Vec3 EulerAngles(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation whose +Z looks along `forward` and whose +Y is as close to `up` as possible.
// A zero forward gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = Up());
// The smallest rotation taking direction `from` to direction `to`.
Quat FromToRotation(const Vec3& from, const Vec3& to);
// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
// Angle in degrees between two directions (0..180).
float Angle(const Vec3& from, const Vec3& to);
// Angle in degrees from `from` to `to` around `axis`, signed (-180..180).
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Quat Nlerp(const Quat& a, const Quat& b, float t);
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);

float Clamp01(float v);
float Lerp(float a, float b, float t);          // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);   // clamped to 0..1; 0 when a == b
float LerpAngle(float a, float b, float t);      // along the shorter arc, degrees
float DeltaAngle(float current, float target);   // -180..180
float Repeat(float t, float length);
float PingPong(float t, float length);
float MoveTowards(float current, float target, float maxDelta);
float SmoothStep(float from, float to, float t);
bool Approximately(float a, float b);
// Round half to even, as the game's star and percentage displays expect.
int RoundToInt(float v);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);  // t clamped
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
Vec3 Reflect(const Vec3& direction, const Vec3& normal);
Vec3 Project(const Vec3& v, const Vec3& onNormal);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal);
Vec3 ClampMagnitude(const Vec3& v, float maxLength);
// Normalised copy; the zero vector stays zero.
Vec3 SafeNormalize(const Vec3& v);
float SqrMagnitude(const Vec3& v);
Color Lerp(const Color& a, const Color& b, float t);  // t clamped

}  // namespace math
}  // namespace engine
