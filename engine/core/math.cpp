/*
 * Converts colours to and from hex text, builds and measures rotations, and supplies the scalar,
 * angle and vector helpers around them. Rotations pass through unit quaternions, with a matrix
 * step where axes are easier to read or set directly. Most angle results rest on a few wrapping
 * helpers, and degenerate input such as a zero direction mostly yields an identity, a zero or the
 * target instead of a division by zero.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool Color::FromHex(const std::string& text, Color& out) {
  if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return false;
  float channels[4] = {0, 0, 0, 1};
  // Each step reads the two digits after index i. "#FF8000" runs i = 0, 2, 4 and gives 1, 128/255
  // and 0, leaving alpha at its preset 1; nine characters add i = 6 for alpha.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigit(text[i + 1]);
    int lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    channels[i / 2] = float(hi * 16 + lo) / 255.0f;
  }
  out = Color(channels[0], channels[1], channels[2], channels[3]);
  return true;
}

std::string Color::ToHex() const {
  // Clamping keeps each channel to two digits, so HDR values above 1 come out as FF and do not
  // survive a round trip.
  auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
  return buffer;
}

Color operator*(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color operator+(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

namespace math {

Quat Euler(const Vec3& degrees) {
  Quat qx = glm::angleAxis(degrees.x * kDeg2Rad, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(degrees.y * kDeg2Rad, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(degrees.z * kDeg2Rad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

namespace {
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360, which must become 0 to stay in
  // the half-open range.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

Vec3 EulerAngles(const Quat& q) {
  // R = Ry * Rx * Rz; m(r, c) is row r, column c (GLM stores columns).
  Mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int r, int c) { return m[c][r]; };
  // This entry is -sin(x); the clamp keeps rounding error from pushing asin outside its domain.
  float sinX = std::clamp(-at(1, 2), -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y, z;
  // Both atan2 calls read entries scaled by cos(x), which fade to noise as pitch nears 90 degrees;
  // the limit is reached at about 89.7.
  if (std::fabs(sinX) < 0.99999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {  // gimbal lock: put the whole turn into y
    // Only a combination of y and z is left to recover here: Euler(90, 50, 20) reads back as (90,
    // 30, 0), the same rotation.
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0;
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  Vec3 n = SafeNormalize(axis);
  if (n == Vec3(0)) return Quat(1, 0, 0, 0);
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  float len = glm::length(forward);
  if (len < kEpsilon) return Quat(1, 0, 0, 0);
  Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < kEpsilon) {
    // Forward parallel to up: pick any perpendicular right.
    r = glm::cross(std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
  }
  r = glm::normalize(r);
  // Up is rebuilt from the other two axes, so the caller's `up` need be neither unit length nor
  // perpendicular; quat_cast needs an orthonormal matrix.
  Vec3 u = glm::cross(f, r);
  Mat3 m(r, u, f);  // columns
  return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = SafeNormalize(from), b = SafeNormalize(to);
  if (a == Vec3(0) || b == Vec3(0)) return Quat(1, 0, 0, 0);
  float d = glm::dot(a, b);
  if (d > 1 - 1e-6f) return Quat(1, 0, 0, 0);
  // Opposite directions have a vanishing cross product, so any perpendicular axis serves for the
  // half turn. The X axis is tried first, then Y when `a` lies along X.
  if (d < -1 + 1e-6f) {
    Vec3 axis = glm::cross(Vec3(1, 0, 0), a);
    if (glm::length(axis) < 1e-4f) axis = glm::cross(Vec3(0, 1, 0), a);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  Vec3 c = glm::cross(a, b);
  // With d = cos and |c| = sin of the angle, normalising (1 + d, c) yields the half-angle
  // quaternion without trigonometry. At 90 degrees, (1, 1) scales to cos 45 and sin 45.
  return glm::normalize(Quat(1 + d, c.x, c.y, c.z));
}

// A quaternion and its negative are the same rotation, hence the absolute value; acos gives half
// the angle. Differences below roughly 0.16 degrees read as 0, which makes RotateTowards snap to
// its target.
float Angle(const Quat& a, const Quat& b) {
  float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

float Angle(const Vec3& from, const Vec3& to) {
  float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denom < 1e-15f) return 0;
  return std::acos(std::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

// The axis only picks the sign; the vectors are not projected onto its plane. A zero dot product
// counts as positive.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  float angle = Angle(from, to);
  float sign = glm::dot(axis, glm::cross(from, to)) < 0 ? -1.0f : 1.0f;
  return angle * sign;
}

Quat Nlerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  // Flipping one end to the same hemisphere makes the blend take the shorter arc.
  Quat bb = glm::dot(a, b) < 0 ? -b : b;
  Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
  return glm::normalize(r);
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0) return to;
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works with a above b: InverseLerp(10, 0, 7.5) is 0.25.
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
// Using floor makes negatives wrap upwards: Repeat(-30, 360) is 330. The clamp absorbs rounding at
// the ends; length must be positive.
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }
float PingPong(float t, float length) {
  t = Repeat(t, length * 2);
  // Folds the doubled range back: t = 5 with length 3 gives 3 - |5 - 3| = 1.
  return length - std::fabs(t - length);
}
float DeltaAngle(float current, float target) {
  // From 10 to 350 the wrapped difference is 340, which becomes -20; an exact half turn stays
  // +180.
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}
// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
// Returns the target itself once within reach, so repeated calls end exactly on it; a negative
// maxDelta moves away.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}
bool Approximately(float a, float b) {
  // The tolerance scales with the larger magnitude, about 0.001 near 1000. The tiny floor lets two
  // zeros pass the strict comparison.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-45f * 8);
}
int RoundToInt(float v) { return int(std::nearbyint(v)); }  // default rounding mode: half to even
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  Vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDelta || len == 0) return target;
  return current + d / len * maxDelta;
}
// Mirrors correctly only when `normal` has unit length.
Vec3 Reflect(const Vec3& direction, const Vec3& normal) {
  return direction - 2.0f * glm::dot(direction, normal) * normal;
}
Vec3 Project(const Vec3& v, const Vec3& onNormal) {
  float sq = glm::dot(onNormal, onNormal);
  if (sq < 1e-15f) return Vec3(0);
  // Dividing by the squared length means onNormal need not be normalised.
  return onNormal * (glm::dot(v, onNormal) / sq);
}
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - Project(v, planeNormal); }
Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
  float len = glm::length(v);
  return len > maxLength && len > 0 ? v / len * maxLength : v;
}
Vec3 SafeNormalize(const Vec3& v) {
  float len = glm::length(v);
  // Short vectors become exactly zero, which AngleAxis and FromToRotation test for by equality.
  return len > 1e-5f ? v / len : Vec3(0);
}
float SqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
Color Lerp(const Color& a, const Color& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace math
}  // namespace engine
