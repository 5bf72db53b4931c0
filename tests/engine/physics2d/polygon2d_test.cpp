// Outline decomposition: convex pieces of at most 8 corners that cover the outline exactly, and
// clear refusals of outlines that cannot be a collider.
#include "engine/physics2d/polygon2d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// Feeds outlines to DecomposeOutline and checks the pieces it returns, or the reason it gives for
// a refusal. Star makes a concave outline by alternating two radii around a circle, and Convex is
// the test each returned piece must pass. Coverage is checked by area: the pieces' areas must add
// up to the outline's.
std::vector<Vec2> Star(int tips, float outer, float inner) {
  std::vector<Vec2> out;
  for (int i = 0; i < 2 * tips; ++i) {
    const float a = float(i) * 3.14159265f / float(tips);
    const float r = i % 2 ? inner : outer;
    out.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return out;
}

// The cross product of each pair of neighbouring edges must be above zero, so every corner turns
// left. That demands counterclockwise order and also rejects a corner on a straight edge, whose
// product is 0.
bool Convex(const std::vector<Vec2>& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
    if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) <= 0) return false;
  }
  return true;
}

TEST(DecomposeOutline, PiecesAreConvexSmallAndCoverTheOutline) {
  struct Case {
    const char* name;
    std::vector<Vec2> outline;
    size_t expectPieces;  // 0: more than one, count not fixed
  };
  const std::vector<Vec2> lShape{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
  // The same L in reverse order: its pieces must still come out counterclockwise, or Convex fails.
  std::vector<Vec2> lClockwise(lShape.rbegin(), lShape.rend());
  std::vector<Vec2> closedSquare{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  // The point (1, 0) lies on the bottom edge and has to be dropped, since Convex rejects a corner
  // without a turn.
  std::vector<Vec2> withStraightCorner{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
  std::vector<Vec2> circle20;
  // 20 corners at steps of pi / 10 make one full turn. That is more than one piece may hold, so a
  // convex outline must be split as well.
  for (int i = 0; i < 20; ++i)
    circle20.push_back({std::cos(float(i) * 0.314159265f), std::sin(float(i) * 0.314159265f)});
  const Case cases[] = {
      {"closed square (repeated last point)", closedSquare, 1},
      {"square with a point on an edge", withStraightCorner, 1},
      {"concave L", lShape, 2},
      {"concave L, clockwise", lClockwise, 2},
      {"20-sided circle", circle20, 0},
      {"10-tip star", Star(10, 2.0f, 0.7f), 0},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<Vec2>> pieces;
    std::string error;
    ASSERT_TRUE(DecomposeOutline(c.outline, pieces, error)) << c.name << ": " << error;
    if (c.expectPieces) {
      EXPECT_EQ(pieces.size(), c.expectPieces) << c.name;
    } else {
      EXPECT_GT(pieces.size(), 1u) << c.name;
    }
    float covered = 0;
    for (const auto& piece : pieces) {
      EXPECT_LE(piece.size(), size_t(kMaxConvexCorners)) << c.name;
      EXPECT_GE(piece.size(), 3u) << c.name;
      EXPECT_TRUE(Convex(piece)) << c.name;
      covered += SignedArea2(piece);
    }
    // A gap lowers the sum and an overlap raises it. The outline's area is negative when it runs
    // clockwise, hence the absolute value.
    EXPECT_NEAR(covered, std::fabs(SignedArea2(c.outline)), 1e-4f) << c.name;
  }
}

TEST(DecomposeOutline, RefusesOutlinesThatCannotBeAShape) {
  struct Case {
    const char* name;
    std::vector<Vec2> outline;
    const char* reason;
  };
  // The reasons depend on the order of the checks. Points on one line count as fewer than 3
  // corners, not as no area. The bow tie crosses itself too, but its two halves cancel to area 0
  // and that is what is reported; the crossed outline keeps a net area of 2, so there the crossing
  // is named.
  const Case cases[] = {
      {"two points", {{0, 0}, {1, 0}}, "fewer than 3"},
      {"points on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, "fewer than 3"},
      {"crossed edges", {{0, 0}, {3, 0}, {0, 2}, {1, 3}}, "crosses itself"},
      {"bow tie (no net area)", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, "no area"},
      {"not finite", {{0, 0}, {1, 0}, {0, NAN}}, "not finite"},
      {"a sliver", {{0, 0}, {1, 0}, {0.5f, 0.000001f}}, "no area"},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<Vec2>> pieces;
    std::string error;
    EXPECT_FALSE(DecomposeOutline(c.outline, pieces, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    // A refusal must not hand back some of the pieces.
    EXPECT_TRUE(pieces.empty()) << c.name;
  }
}

}  // namespace
}  // namespace engine
