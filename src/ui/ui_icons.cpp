/*
 * Draws the game's icons in code and hands them out as sprites of one shared texture. Each icon is
 * a signed distance function built from boxes, circles and polygons, which IconDistance combines
 * by union and cut. On the first request GetAtlas samples that function at every pixel, turns
 * distance into alpha and colour, and cuts the texture into one sprite per cell. Later requests
 * only read the finished atlas. Sampling, sprite rectangles and the enum's order must agree,
 * because an icon's number decides its cell.
 */
#include "src/ui/ui_icons.h"

#include "engine/render/texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace trickshot::ui {

namespace {

using engine::Vec2;

constexpr int kCell = 128;                 // pixels per icon
constexpr int kColumns = 4;
constexpr int kCount = int(Icon::Count);
// Rounds up so that a partly filled row still gets its space: 9 icons need (9 + 3) / 4 = 3 rows.
constexpr int kRows = (kCount + kColumns - 1) / kColumns;

// Signed distances in icon units: the icon spans -1..1 on both axes, y up; negative inside.
float Box(Vec2 p, Vec2 centre, Vec2 half, float radius = 0) {
  // The radius is taken off the half size here and given back by the last subtraction, so `half`
  // is the full extent with rounded corners included. The radius should not exceed the smaller
  // half size.
  const Vec2 q = glm::abs(p - centre) - half + Vec2(radius);
  // Outside, the first term is the distance to the nearest edge or corner; inside it is zero and
  // the second gives the negative depth. At the centre of a sharp box with half size (0.2, 0.6)
  // the result is -0.2.
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
float Circle(Vec2 p, Vec2 centre, float r) { return glm::length(p - centre) - r; }
// Turns the sample point clockwise, so a shape measured with the result appears turned
// counterclockwise by the same angle. With 90 degrees, (0, 1) becomes (1, 0).
Vec2 Rotate(Vec2 p, float degrees) {
  const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
  return {c * p.x + s * p.y, -s * p.x + c * p.y};
}
// Finds the nearest edge by squared distance and takes the root once at the end. The list needs at
// least one point, and neighbouring points must differ, because each edge is divided by its
// squared length. The points may run in either direction.
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float sign = 1;
  // `j` trails `i` by one and begins at the last point, so the edge that closes the outline is
  // included.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const Vec2 e = v[j] - v[i], w = p - v[i];
    const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // Counts crossings of a horizontal line through the point: each flips the sign, and an odd
    // number means inside. One comparison includes equality and the other doesn't, so a corner
    // shared by two edges isn't counted twice.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
  }
  return sign * std::sqrt(d);
}
float Union(float a, float b) { return std::min(a, b); }
// Keeps what is in `a` but not in `b`. A point 0.3 deep in `a` and 0.1 deep in `b` gives max(-0.3,
// 0.1) = 0.1, which is outside.
float Cut(float a, float b) { return std::max(a, -b); }

std::vector<Vec2> StarPoints(float outer, float inner, Vec2 centre) {
  std::vector<Vec2> v;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart, starting straight up, so the first outer tip points upwards;
    // odd points use the inner radius.
    const float a = glm::radians(90.0f + 36.0f * float(i));
    const float r = i % 2 ? inner : outer;
    v.push_back(centre + Vec2(std::cos(a), std::sin(a)) * r);
  }
  return v;
}

float IconDistance(Icon icon, Vec2 p) {
  switch (icon) {
    case Icon::Bullet: {  // a cartridge standing up: brass case and a rounded tip
      float d = Box(p, {0, -0.28f}, {0.26f, 0.52f}, 0.05f);
      d = Union(d, Box(p, {0, 0.28f}, {0.21f, 0.2f}, 0.02f));
      d = Union(d, Circle(p, {0, 0.42f}, 0.21f) + std::max(0.0f, 0.42f - p.y) * 0.0f);
      d = Union(d, Polygon(p, {{-0.21f, 0.42f}, {0.21f, 0.42f}, {0.0f, 0.9f}}));
      return Cut(d, Box(p, {0, 0.2f}, {0.4f, 0.025f}));
    }
    case Icon::Shell: {  // two shotgun shells side by side: tubes over wider brass bases with rims
      // Starts as "outside", so the first union takes over the shape's own distance wherever that
      // is below 1.
      float d = 1;
      for (float side : {-1.0f, 1.0f}) {
        const Vec2 q = Rotate(p - Vec2(0.28f * side, 0), 6.0f * side);  // leaning together
        float shell = Box(q, {0, 0.18f}, {0.2f, 0.6f}, 0.07f);
        shell = Cut(shell, Box(q, {0, -0.38f}, {0.3f, 0.025f}));  // where the tube meets the brass
        shell = Union(shell, Box(q, {0, -0.6f}, {0.22f, 0.2f}, 0.03f));
        shell = Union(shell, Box(q, {0, -0.8f}, {0.26f, 0.05f}, 0.02f));
        d = Union(d, shell);
      }
      return d;
    }
    case Icon::Grenade: {
      float d = Circle(p, {0, -0.2f}, 0.58f);
      d = Union(d, Box(p, {0, 0.44f}, {0.2f, 0.14f}, 0.04f));
      d = Union(d, Box(Rotate(p - Vec2(0.3f, 0.42f), -35), {0, 0}, {0.3f, 0.07f}, 0.05f));
      // The absolute value turns the disc into its outline and the subtraction gives it thickness:
      // a ring from radius 0.11 to 0.21.
      d = Union(d, std::abs(Circle(p, {-0.36f, 0.56f}, 0.16f)) - 0.05f);
      return Cut(d, Box(p, {0, -0.2f}, {0.7f, 0.035f}));
    }
    case Icon::RocketLauncher: {  // a rocket flying up and to the right
      const Vec2 q = Rotate(p, -40);
      float d = Box(q, {0, -0.05f}, {0.2f, 0.55f}, 0.06f);
      d = Union(d, Polygon(q, {{-0.2f, 0.48f}, {0.2f, 0.48f}, {0.0f, 0.95f}}));
      d = Union(d, Polygon(q, {{-0.2f, -0.25f}, {-0.45f, -0.7f}, {-0.2f, -0.6f}}));
      d = Union(d, Polygon(q, {{0.2f, -0.25f}, {0.2f, -0.6f}, {0.45f, -0.7f}}));
      return Cut(d, Circle(q, {0, 0.2f}, 0.09f));
    }
    case Icon::Katana: {  // a sword on the diagonal: blade, guard, grip
      const Vec2 q = Rotate(p, -45);
      float d = Polygon(q, {{-0.075f, -0.2f}, {0.075f, -0.2f}, {0.075f, 0.8f}, {-0.075f, 1.0f}});
      d = Union(d, Box(q, {0, -0.25f}, {0.26f, 0.055f}, 0.03f));
      d = Union(d, Box(q, {0, -0.62f}, {0.085f, 0.32f}, 0.05f));
      return d;
    }
    case Icon::Star:
    case Icon::StarGold:
      return Polygon(p, StarPoints(0.98f, 0.44f, {0, -0.06f})) - 0.02f;
    case Icon::Crown:
      return Union(Polygon(p, {{-0.8f, -0.45f}, {0.8f, -0.45f}, {0.9f, 0.5f}, {0.45f, 0.05f}, {0.0f, 0.7f},
                               {-0.45f, 0.05f}, {-0.9f, 0.5f}}),
                   Box(p, {0, -0.62f}, {0.8f, 0.1f}, 0.04f));
    case Icon::Pause:
      return Union(Box(p, {-0.3f, 0}, {0.16f, 0.62f}, 0.08f), Box(p, {0.3f, 0}, {0.16f, 0.62f}, 0.08f));
    case Icon::Restart: {  // an open ring with an arrow head at its upper end
      float ring = std::abs(Circle(p, {0, 0}, 0.58f)) - 0.13f;
      const float angle = std::atan2(p.y, p.x);  // the gap: between 50 and 100 degrees
      // Within 50 to 110 degrees the distance is raised to at least 0.2, which counts as outside
      // and opens the ring. The arrow head is then placed at the 50 degree end.
      if (angle > glm::radians(50.0f) && angle < glm::radians(110.0f)) ring = std::max(ring, 0.2f);
      const Vec2 tip = Vec2(std::cos(glm::radians(50.0f)), std::sin(glm::radians(50.0f))) * 0.58f;
      return Union(ring, Polygon(p, {tip + Vec2(-0.3f, 0.14f), tip + Vec2(0.32f, 0.22f), tip + Vec2(0.12f, -0.38f)}));
    }
    case Icon::Settings: {  // a gear
      float d = Circle(p, {0, 0}, 0.6f);
      // One tooth is defined at the top, and turning the sample point in steps of 45 degrees
      // repeats it eight times around the wheel.
      for (int i = 0; i < 8; ++i) d = Union(d, Box(Rotate(p, 45.0f * float(i)), {0, 0.72f}, {0.14f, 0.2f}, 0.04f));
      return Cut(d, Circle(p, {0, 0}, 0.26f));
    }
    case Icon::Home: {
      float d = Polygon(p, {{-0.85f, 0.05f}, {0.0f, 0.85f}, {0.85f, 0.05f}});
      d = Union(d, Box(p, {0, -0.35f}, {0.58f, 0.45f}, 0.04f));
      return Cut(d, Box(p, {0, -0.5f}, {0.17f, 0.32f}, 0.05f));
    }
    case Icon::StarOutline:  // the rim of a star: an empty slot
      return std::abs(Polygon(p, StarPoints(0.94f, 0.42f, {0, -0.06f}))) - 0.06f;
    case Icon::Lock: {  // a padlock: body and shackle, with a keyhole
      float d = Box(p, {0, -0.3f}, {0.55f, 0.42f}, 0.1f);
      // The maximum with 0.2 - p.y keeps only the part of the ring above y = 0.2, which makes the
      // arch; the two legs carry it down into the body.
      const float arch = std::max(std::abs(Circle(p, {0, 0.2f}, 0.34f)) - 0.1f, 0.2f - p.y);
      const float legs = Union(Box(p, {-0.34f, 0.1f}, {0.1f, 0.12f}), Box(p, {0.34f, 0.1f}, {0.1f, 0.12f}));
      d = Union(d, Union(arch, legs));
      return Cut(d, Union(Circle(p, {0, -0.22f}, 0.12f), Box(p, {0, -0.42f}, {0.05f, 0.16f})));
    }
    case Icon::Levels: {  // a three by three grid of rounded squares
      float d = 1;
      for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) d = Union(d, Box(p, {0.62f * float(x), 0.62f * float(y)}, {0.23f, 0.23f}, 0.07f));
      return d;
    }
    case Icon::Back: {  // an arrow pointing left
      float d = Box(p, {0.12f, 0}, {0.58f, 0.13f}, 0.06f);
      return Union(d, Polygon(p, {{-0.78f, 0}, {-0.2f, 0.55f}, {-0.2f, -0.55f}}));
    }
    case Icon::Hand: {  // a hand pointing up: the finger, the fist and the thumb
      float d = Box(p, {-0.12f, 0.38f}, {0.13f, 0.5f}, 0.13f);
      d = Union(d, Box(p, {0.08f, -0.42f}, {0.44f, 0.42f}, 0.2f));
      d = Union(d, Box(Rotate(p - Vec2(-0.42f, -0.2f), 35), {0, 0}, {0.12f, 0.3f}, 0.12f));
      for (float x : {0.12f, 0.34f}) d = Union(d, Box(p, {x, -0.02f}, {0.11f, 0.2f}, 0.11f));
      return d;
    }
    case Icon::Cross:  // a close mark: two crossed bars
      return Union(Box(Rotate(p, 45), {0, 0}, {0.7f, 0.13f}, 0.1f), Box(Rotate(p, -45), {0, 0}, {0.7f, 0.13f}, 0.1f));
    case Icon::TileNormal:
    case Icon::TileGold:
    case Icon::TileLocked:
      return Box(p, {0, 0}, {0.94f, 0.94f}, 0.26f);
    case Icon::Count: break;
  }
  // A distance of 1 lies well outside, so a value with no shape is drawn fully transparent.
  return 1;
}

// The colour of a coloured icon at signed distance `d` (pixels) from its edge; white otherwise.
struct Rgb {
  float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb IconColour(Icon icon, Vec2 p, float d) {
  // `d` is in pixels and negative inside. The blend is 0 at -8 or deeper, 0.5 at -7 and 1 from -6
  // outwards, so the rim has a soft inner edge.
  const float rim = std::clamp((d + 7.0f) * 0.5f + 0.5f, 0.0f, 1.0f);  // 1 on a 7-pixel rim
  switch (icon) {
    case Icon::StarGold: return Mix({1, 0.784f, 0.239f}, {1, 0.51f, 0.08f}, rim);
    case Icon::TileNormal: return Mix({0.361f, 0.486f, 0.98f}, {0.25f, 0.36f, 0.8f}, rim);
    case Icon::TileGold: return Mix({1, 0.784f, 0.239f}, {0.93f, 0.55f, 0.1f}, rim);
    case Icon::TileLocked: {
      const Rgb body = Mix({0.62f, 0.64f, 0.68f}, {0.5f, 0.52f, 0.56f}, rim);
      // The padlock, smaller, in a darker grey.
      const float lock = IconDistance(Icon::Lock, p / 0.5f) * 0.5f * 60.0f;
      // Dividing the point by 0.5 draws the padlock at half size, and multiplying the distance by
      // 0.5 corrects its scale. The 60 is the atlas's pixels per icon unit and must follow the
      // half - 4 used in GetAtlas.
      return Mix(body, {0.36f, 0.38f, 0.42f}, std::clamp(0.5f - lock, 0.0f, 1.0f));
    }
    // White leaves the colour to a tint, since multiplying by white gives the tint itself.
    default: return {1, 1, 1};
  }
}

struct Atlas {
  engine::TexturePtr texture;
  std::array<engine::SpritePtr, kCount> sprites;
};

const Atlas& GetAtlas() {
  // A function-local static is built once, on the first call, and that call bears the whole cost
  // of drawing.
  static const Atlas atlas = [] {
    Atlas a;
    const int w = kColumns * kCell, h = kRows * kCell;
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 0);
    const float half = kCell * 0.5f;
    for (int i = 0; i < kCount; ++i) {
      // Icon 5 goes to column 1, row 1, so its cell starts at pixel (128, 128).
      const int cx = (i % kColumns) * kCell, cy = (i / kColumns) * kCell;  // rows from the bottom
      for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
          // Samples at pixel centres with 60 pixels per icon unit, which leaves a margin of 4
          // pixels around the -1..1 area. The first pixel of a cell lies at (0.5 - 64) / 60, about
          // -1.06.
          const Vec2 p((float(x) + 0.5f - half) / (half - 4), (float(y) + 0.5f - half) / (half - 4));
          const float d = IconDistance(Icon(i), p) * (half - 4);  // pixels
          // Smooths the edge over one pixel: alpha is 1 from half a pixel inside, 0.5 on the edge
          // and 0 from half a pixel outside.
          const float alpha = std::clamp(0.5f - d, 0.0f, 1.0f);
          uint8_t* px = &rgba[(size_t(cy + y) * size_t(w) + size_t(cx + x)) * 4];
          // The colour is written even where alpha is 0, so blending between neighbouring pixels
          // at an edge doesn't draw in black.
          const Rgb c = IconColour(Icon(i), p, d);
          px[0] = uint8_t(std::lround(c.r * 255));
          px[1] = uint8_t(std::lround(c.g * 255));
          px[2] = uint8_t(std::lround(c.b * 255));
          px[3] = uint8_t(std::lround(alpha * 255));
        }
    }
    a.texture = std::make_shared<engine::Texture>();
    a.texture->repeat = false;
    a.texture->SetPixels(w, h, std::move(rgba));
    // Uses the same column and row arithmetic as the drawing loop; a change to one needs the same
    // change in the other.
    for (int i = 0; i < kCount; ++i)
      a.sprites[size_t(i)] = engine::Sprite::Create(
          a.texture, engine::Rect{float((i % kColumns) * kCell), float((i / kColumns) * kCell), float(kCell), float(kCell)});
    return a;
  }();
  return atlas;
}

}  // namespace

engine::SpritePtr IconSprite(Icon icon) {
  const int i = int(icon);
  // Icon::Count and anything beyond it give a null sprite, and the check comes before the atlas is
  // built.
  if (i < 0 || i >= kCount) return nullptr;
  return GetAtlas().sprites[size_t(i)];
}

engine::SpritePtr WeaponIcon(int bulletType) {
  // Weapon numbers are used directly as icon numbers from 0 up to Katana, so the enum must begin
  // with the weapons in that order. Any other number shows the crown.
  if (bulletType < 0 || bulletType > int(Icon::Katana)) return IconSprite(Icon::Crown);
  return IconSprite(Icon(bulletType));
}

}  // namespace trickshot::ui
