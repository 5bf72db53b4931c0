// Flat shapes: the ear clipper's triangulation, the outliner's three kinds of band, the box and
// circle generators, and the shape tool's meshes, "Outline" child and collider on a live node.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/physics2d/polygon2d.h"
#include "src/meshes/ear_clipper.h"
#include "src/meshes/mesh_util.h"
#include "src/meshes/outliner_tool.h"
#include "src/meshes/shape_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace trickshot {
namespace {

using engine::Vec2;
using engine::Vec3;

// The z part of the cross product: positive when b lies counter-clockwise from a. For two sides of
// a triangle it is twice the signed area, so (1, 0) and (0, 1) give 1 for a triangle of area 0.5.
float Cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

// Keeps the order and the count, so an index returned by the clipper can be used directly on the
// original points.
std::vector<Vector2z> ToZ(const std::vector<Vec2>& points) {
  std::vector<Vector2z> out;
  for (const Vec2& p : points) out.emplace_back(p);
  return out;
}

// Takes its argument by value and reverses that copy, which leaves shared outlines such as the
// constant square untouched.
std::vector<Vec2> Reversed(std::vector<Vec2> points) {
  std::reverse(points.begin(), points.end());
  return points;
}

// A star of `tips` points between radii 1 and 0.4.
std::vector<Vec2> Star(int tips) {
  std::vector<Vec2> out;
  for (int i = 0; i < 2 * tips; ++i) {
    // The angle grows by pi / tips per point, so the outline runs counter-clockwise. Star(5) has
    // 10 points 36 degrees apart, with even ones on the outer radius and odd ones forming the
    // notches.
    const float a = float(i) * 3.14159265f / float(tips);
    const float r = i % 2 == 0 ? 1.0f : 0.4f;
    out.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return out;
}

// The counter-clockwise outlines of the triangulation table.
struct Outline {
  const char* name;
  std::vector<Vec2> points;
};
// Points lying on straight edges are in the table because they still count towards the n - 2
// triangles: the rectangle with 9 points must give 7, some of which may have no area.
std::vector<Outline> Outlines() {
  return {
      {"triangle", {{0, 0}, {2, 0}, {0, 1}}},
      {"convex hexagon", {{1, 0}, {0.5f, 0.87f}, {-0.5f, 0.87f}, {-1, 0}, {-0.5f, -0.87f}, {0.5f, -0.87f}}},
      {"concave C", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {3, 2}, {3, 3}, {0, 3}}},
      {"star", Star(5)},
      {"collinear points on the edges", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {1.5f, 2}, {0, 2}, {0, 1}}},
      {"C with collinear notch corners", {{0, 0}, {2, 0}, {4, 0}, {4, 1}, {2, 1}, {1, 1}, {1, 2}, {2, 2}, {4, 2},
                                          {4, 3}, {0, 3}, {0, 1.5f}}},
      {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
  };
}

TEST(EarClipper, EveryOutlineInEitherWindingGivesNMinusTwoTrianglesOfItsAreaFacingOneWay) {
  for (const Outline& outline : Outlines())
    for (bool clockwise : {false, true}) {
      const std::vector<Vec2> points = clockwise ? Reversed(outline.points) : outline.points;
      const std::string name = std::string(outline.name) + (clockwise ? " (clockwise)" : " (counter-clockwise)");
      std::string error;
      const std::vector<int> indices = EarClipper::Triangulate(ToZ(points), &error);
      // An assertion that stops the test, since the loop below reads whole triples. The C with 8
      // points needs 3 * 6 = 18 indices.
      ASSERT_EQ(indices.size(), 3 * (points.size() - 2)) << name << ": " << error;
      float area = 0;
      for (size_t t = 0; t < indices.size(); t += 3) {
        for (size_t k = 0; k < 3; ++k) {
          // The range is proved before the indices are used on the points, so a wrong index ends
          // in a readable failure and not in a read outside the vector.
          ASSERT_GE(indices[t + k], 0) << name;
          ASSERT_LT(indices[t + k], int(points.size())) << name;
        }
        const Vec2 a = points[size_t(indices[t])], b = points[size_t(indices[t + 1])], c = points[size_t(indices[t + 2])];
        // Negative for a clockwise triangle, hence the minus when the areas are summed. Corners
        // (0, 1), (1, 0), (0, 0) give -1 here and add 0.5.
        const float twice = Cross(b - a, c - a);
        // Clockwise in x-z (a front face towards -z); a corner on a straight line gives no area.
        EXPECT_LE(twice, 1e-5f) << name << ": triangle " << t / 3 << " faces the other way";
        area += -twice / 2;
      }
      // The helper yields twice the signed area, negative for a reversed outline, so sign and
      // factor are removed. With the triangles facing one way, an overlap would raise the sum and
      // a gap would lower it. The tolerance grows with the shape: the C has area 7 and may be off
      // by 0.0007.
      const float expected = std::fabs(engine::SignedArea2(points)) / 2;
      EXPECT_NEAR(area, expected, 1e-4f * std::max(1.0f, expected)) << name << ": the triangles overlap or leave gaps";
    }
}

TEST(EarClipper, CutsASquareEarByEarAndReversesTheList) {
  const std::vector<Vector2z> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The ears are 0, 1, 2 and then 0, 2, 3. Reading that list backwards gives 3, 2, 0, 2, 1, 0,
  // which also turns the counter-clockwise ears into clockwise triangles.
  EXPECT_EQ(EarClipper::Triangulate(square), (std::vector<int>{3, 2, 0, 2, 1, 0}));
  EXPECT_EQ(EarClipper::Triangulate(std::vector<Vector2z>{{0, 0}, {1, 0}, {0, 1}}), (std::vector<int>{2, 1, 0}));
  // Walked the other way round the same square still gives two triangles.
  const std::vector<Vector2z> clockwise{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  EXPECT_EQ(EarClipper::Triangulate(clockwise).size(), 6u);
}

TEST(EarClipper, RefusesBadOutlinesWithAReasonAndNeverHangs) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Vector2z> points;
    const char* reason;
  };
  // The reasons separate similar inputs. Four different points on one line fail for lack of
  // corners, since a point on a straight run is not a corner. The sliver bends by a hair, so it
  // passes that check, but its area of 0.0000025 is too small.
  const Case cases[] = {
      {"nothing", {}, "fewer than 3 points"},
      {"two points", {{0, 0}, {1, 0}}, "fewer than 3 points"},
      {"a NaN point", {{0, 0}, {1, 0}, {nan, 1}, {0, 1}}, "not finite"},
      {"an infinite point", {{0, 0}, {std::numeric_limits<float>::infinity(), 0}, {0, 1}}, "not finite"},
      {"all on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, "fewer than 3 distinct corners"},
      {"a point repeated", {{1, 1}, {1, 1}, {1, 1}}, "fewer than 3 distinct corners"},
      {"a sliver", {{0, 0}, {1, 0}, {2, 0.000005f}}, "no area"},
      {"a self-crossing zigzag", {{0, 0}, {4, 0}, {4, 4}, {1, 1}, {3, 1}, {0, 4}}, "crosses itself"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(EarClipper::Triangulate(c.points, &error).empty()) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name << " took too long";
  }
}

TEST(EarClipper, TellsInsideFromOnTheEdge) {
  // The two tests differ only on the border: (1, 0) lies on the edge from a to b, so
  // IntersectsTriangle2 rejects it and IntersectsTriangle accepts it. The point (3, 3) is beyond
  // the slanted edge x + y = 2 and fails both.
  const Vector2z a{0, 0}, b{2, 0}, c{0, 2};
  EXPECT_TRUE(EarClipper::IntersectsTriangle2(a, b, c, {0.5f, 0.5f}));
  EXPECT_FALSE(EarClipper::IntersectsTriangle2(a, b, c, {1, 0})) << "on an edge is outside";
  EXPECT_FALSE(EarClipper::IntersectsTriangle2(a, b, c, {3, 3}));
  EXPECT_TRUE(EarClipper::IntersectsTriangle(a, b, c, {1, 0})) << "on an edge is inside";
  EXPECT_FALSE(EarClipper::IntersectsTriangle(a, b, c, {3, 3}));
  // Two overloads share this name: three points give a signed value for their turning direction,
  // while a single number is reduced to its sign.
  EXPECT_GT(EarClipper::Sign(a, b, c), 0.0f) << "counter-clockwise";
  EXPECT_EQ(EarClipper::Sign(-0.5f), -1);
  EXPECT_EQ(EarClipper::Sign(0.0f), 0);
}

// --- the outliner ---

Vec2 XY(const Vec3& v) { return {v.x, v.y}; }

// Every triangle of a band faces -z, the viewer's side of a flat shape.
void ExpectFacingTheViewer(const engine::Mesh& mesh, const std::string& name) {
  const auto& v = mesh.vertices();
  const auto& t = mesh.triangles();
  // Without this check an empty mesh would pass, as the loop would have nothing to test. A failure
  // here leaves only this helper; the calling test goes on.
  ASSERT_FALSE(t.empty()) << name;
  for (size_t i = 0; i < t.size(); i += 3) {
    const Vec3 n = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    // Zero is allowed, so triangles without area pass; the small tolerance absorbs rounding.
    EXPECT_LE(n.z, 1e-6f) << name << ": triangle " << i / 3;
  }
}

const std::vector<Vec2> kSquare{{0, 0}, {2, 0}, {2, 2}, {0, 2}};  // side 2, counter-clockwise

TEST(Outliner, AMitredSquareBandHasItsCornersOnTheDiagonalsAtHalfTheWidthFromTheEdges) {
  // Both windings are run because the band must face the viewer whichever way the outline is
  // walked.
  for (const std::vector<Vec2>& square : {kSquare, Reversed(kSquare)}) {
    const engine::MeshPtr mesh = OutlinerTool::GetOutlineMesh(square, 0.2f, nullptr, false, true);
    // Four corner pairs plus a closing pair make 10 vertices, and four quads of two triangles make
    // 24 indices.
    ASSERT_EQ(mesh->vertexCount(), 10);
    EXPECT_EQ(mesh->triangles().size(), 24u);
    // The distance from a corner to its mitre point is half the width divided by the sine of half
    // the corner angle; for a right angle that is 0.1 / sin 45.
    const float mitre = 0.1f / std::sin(45 * engine::math::kDeg2Rad);  // 0.1414
    const Vec2 centre(1, 1);
    for (int i = 0; i < 4; ++i) {
      const Vec2 corner = square[size_t(i)];
      const Vec2 outward = glm::normalize(corner - centre);
      const Vec2 p = XY(mesh->vertices()[size_t(2 * i)]), q = XY(mesh->vertices()[size_t(2 * i + 1)]);
      for (const Vec2& v : {p, q}) {
        EXPECT_NEAR(glm::length(v - corner), mitre, 1e-5f) << "corner " << i;
        // The absolute value accepts either direction along the diagonal, because the winding
        // decides which vertex of the pair is outside. The product below then requires the two to
        // be on opposite sides.
        EXPECT_NEAR(std::fabs(glm::dot(glm::normalize(v - corner), outward)), 1.0f, 1e-5f) << "on the diagonal";
      }
      EXPECT_LT(glm::dot(p - corner, outward) * glm::dot(q - corner, outward), 0.0f) << "one inside, one outside";
    }
    EXPECT_EQ(mesh->vertices()[8], mesh->vertices()[0]) << "the closing copy of the first pair";
    ExpectFacingTheViewer(*mesh, "mitred band");
  }
}

TEST(Outliner, AnOpenBandEndsSquareAndHasNoQuadForItsLastPoint) {
  const std::vector<Vec2> line{{0, 0}, {2, 0}, {2, 2}};
  const engine::MeshPtr mesh = OutlinerTool::GetOutlineMesh(line, 0.2f, nullptr, false, false);
  // Three points have two segments between them, so 2 * 6 indices; a third quad would join the
  // last point back to the first.
  EXPECT_EQ(mesh->triangles().size(), 12u);
  EXPECT_NEAR(glm::length(XY(mesh->vertices()[0]) - Vec2(0, -0.1f)), 0.0f, 1e-6f) << "square to the first edge";
  EXPECT_NEAR(glm::length(XY(mesh->vertices()[1]) - Vec2(0, 0.1f)), 0.0f, 1e-6f);
  // Vertices 4 and 5 belong to the last point (2, 2). Its edge runs along y, so half the width
  // shows up in x alone and y stays at 2.
  EXPECT_NEAR(std::fabs(mesh->vertices()[4].x - 2), 0.1f, 1e-6f) << "square to the last edge";
  EXPECT_NEAR(mesh->vertices()[4].y, 2.0f, 1e-6f);
}

TEST(Outliner, TheBevelledBandBevelsOnlyCornersSharperThanSixtyDegrees) {
  const engine::Color black = engine::Color::Black();
  engine::Mesh square;
  OutlinerTool::NewOulineMeshAlgo(kSquare, 0.2f, square, black);
  EXPECT_EQ(square.vertexCount(), 8) << "one pair per right-angled corner";
  // There are only 8 vertices for four quads, so the last quad reuses the first pair, unlike the
  // mitred band with its extra closing pair.
  EXPECT_EQ(square.triangles().size(), 24u);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(glm::length(XY(square.vertices()[size_t(2 * i)]) - kSquare[size_t(i)]), 0.1414f, 1e-3f);
  ExpectFacingTheViewer(square, "bevelled square");

  // A wedge whose tip is a 30 degree corner: three pairs there, one at each other corner.
  const float half = 15 * engine::math::kDeg2Rad;
  // Two sides of length 4 leave the tip at 15 degrees either side of the x axis. The other two
  // corners have (180 - 30) / 2 = 75 degrees each, above the limit, so they keep a single pair.
  const std::vector<Vec2> wedge{{0, 0}, {4 * std::cos(half), -4 * std::sin(half)}, {4 * std::cos(half), 4 * std::sin(half)}};
  engine::Mesh mesh;
  OutlinerTool::NewOulineMeshAlgo(wedge, 0.2f, mesh, black);
  ASSERT_EQ(mesh.vertexCount(), 2 * (3 + 1 + 1));
  const Vec2 tip = wedge[0];
  // The tip's bisector, found by aiming at the middle of the opposite side; here it is the x axis.
  // Distances along it tell the inner vertex from the outer one.
  const Vec2 inward = glm::normalize((wedge[1] + wedge[2]) * 0.5f - tip);
  float reach = 0;
  for (int i = 0; i < 6; ++i) {
    const Vec2 v = XY(mesh.vertices()[size_t(i)]);
    EXPECT_LE(glm::length(v - tip), 0.2f + 1e-5f) << "no vertex past the full width (the mitre would be 0.386)";
    reach = std::max(reach, glm::length(v - tip));
  }
  EXPECT_NEAR(reach, 0.2f, 1e-5f) << "the bevel's tip sits at the full width";
  // Of the tip's three pairs, the middle one is at indices 2 and 3. Its vertices lie 0.2 inward
  // and 0.2 outward, and 0.2 * -0.2 = -0.04; a vertex off the bisector would make the product
  // smaller in size.
  EXPECT_NEAR(glm::dot(XY(mesh.vertices()[2]) - tip, inward) * glm::dot(XY(mesh.vertices()[3]) - tip, inward),
              -0.04f, 1e-5f)
      << "the tip pair lies on the bisector, one on each side";
  EXPECT_EQ(mesh.colors().size(), 10u);
  ExpectFacingTheViewer(mesh, "bevelled wedge");
}

TEST(Outliner, AStraightPointKeepsTheFullWidthInBothBands) {
  // Both neighbours of point 1 lie in line with it, so half its angle is 90 degrees and the offset
  // is exactly half the width to each side. The pair is therefore 0.2 apart and stays at x = 1.
  const std::vector<Vec2> box{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}};  // point 1 lies on a straight edge
  engine::Mesh bevelled;
  OutlinerTool::NewOulineMeshAlgo(box, 0.2f, bevelled, engine::Color::Black());
  const engine::MeshPtr mitred = OutlinerTool::GetOutlineMesh(box, 0.2f, nullptr, false, true);
  for (const engine::Mesh* m : {&bevelled, mitred.get()}) {
    const Vec2 a = XY(m->vertices()[2]), b = XY(m->vertices()[3]);
    EXPECT_NEAR(glm::length(a - b), 0.2f, 1e-5f) << "no pinch";
    EXPECT_NEAR(a.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.x, 1.0f, 1e-5f);
  }
}

TEST(Outliner, SegmentStripsRepeatTheirTextureOncePerUnitAlongEachSegment) {
  // A 3.7 long and a 0.4 long segment, then the way back to the start.
  const std::vector<Vec2> chain{{0, 0}, {3.7f, 0}, {3.7f, 0.4f}};
  engine::Mesh mesh;
  OutlinerTool::GetSplitOutlineMesh(chain, 0.1f, mesh, engine::Color::White(), 1);
  // Segments share no vertices: three of them, counting the closing one, with four each. That lets
  // each strip begin its texture at 0 again.
  ASSERT_EQ(mesh.vertexCount(), 12);
  ASSERT_EQ(mesh.uvs().size(), 12u);
  const float closing = std::trunc(glm::length(chain[2] - chain[0]));
  // Lengths are cut to whole repeats with a minimum of one: 3.7 gives 3, 0.4 would give 0 and is
  // raised to 1, and the closing segment of about 3.72 gives 3.
  const float expected[] = {3, 1, closing};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(mesh.uvs()[size_t(4 * s)], Vec2(0, 1)) << "segment " << s;
    EXPECT_EQ(mesh.uvs()[size_t(4 * s + 1)], Vec2(0, 0));
    EXPECT_EQ(mesh.uvs()[size_t(4 * s + 2)], Vec2(expected[s], 1));
    EXPECT_EQ(mesh.uvs()[size_t(4 * s + 3)], Vec2(expected[s], 0));
  }
  // Two units per loop halve the repeats (never below one).
  OutlinerTool::GetSplitOutlineMesh(chain, 0.1f, mesh, engine::Color::White(), 2);
  // The first segment has 3.7 / 2 = 1.85 repeats, cut to 1. The mesh is the one filled before, so
  // this also shows that the new strips replace the old ones.
  EXPECT_EQ(mesh.uvs()[2].x, 1.0f);
  // Each strip is the segment's own, thickness wide.
  EXPECT_NEAR(glm::length(XY(mesh.vertices()[0]) - XY(mesh.vertices()[1])), 0.1f, 1e-6f);
  ExpectFacingTheViewer(mesh, "segment strips");
}

TEST(Outliner, AMitredBandSpreadsWholeTextureRepeatsOverItsPerimeter) {
  // Perimeter 7.9: 2.5 + 1.45 + 2.5 + 1.45.
  const std::vector<Vec2> rect{{0, 0}, {2.5f, 0}, {2.5f, 1.45f}, {0, 1.45f}};
  const engine::MeshPtr mesh = OutlinerTool::GetOutlineMesh(rect, 0.1f, nullptr, true, true);
  ASSERT_EQ(mesh->uvs().size(), 10u);
  // The perimeter of 7.9 is cut to 7 whole repeats. Corner 1 lies 2.5 along, so its coordinate is
  // about 2.22.
  EXPECT_NEAR(mesh->uvs()[2].x, 2.5f / 7.9f * 7, 1e-4f) << "the distance along, scaled to 7 repeats";
  // The closing pair sits where the first pair does but needs u = 7 where that one has 0. If the
  // last quad reused the first pair, its texture would run backwards through all the repeats.
  EXPECT_EQ(mesh->uvs()[8], Vec2(7, 1)) << "the closing pair ends at the texture length";
  EXPECT_EQ(mesh->uvs()[9], Vec2(7, 0));
  // The coloured form always closes and takes its texture flag from its last argument.
  const engine::MeshPtr coloured = OutlinerTool::GetOutlineMesh(rect, 0.1f, nullptr, engine::Color::Red(), false, true);
  EXPECT_EQ(coloured->triangles().size(), 24u);
  EXPECT_EQ(coloured->uvs().size(), 10u);
  EXPECT_EQ(coloured->colors().front(), engine::Color::Red());
  // Indices wrap at both ends, so -1 means the last of four. With a count of 0 the index comes
  // back unchanged, as a remainder by zero is undefined.
  EXPECT_EQ(OutlinerTool::LoopIdx(-1, 4), 3);
  EXPECT_EQ(OutlinerTool::LoopIdx(4, 4), 0);
  EXPECT_EQ(OutlinerTool::LoopIdx(7, 0), 7);
}

// --- the generators ---

TEST(MeshUtil, BoxesAndCirclesKeepTheirMinimumSizes) {
  // The width of 0.05 is raised to 0.1 around the centre at x = 1, giving 0.95 to 1.05. The height
  // of 2 is kept, and the corners run clockwise from the lower left.
  EXPECT_EQ(MeshUtil::GetBoxShape({0.05f, 2}, {1, 1}),
            (std::vector<Vec2>{{0.95f, 0}, {0.95f, 2}, {1.05f, 2}, {1.05f, 0}}));
  // Both arguments are below their minimum: the radius 0.2 becomes 0.5 and the two points become
  // three.
  const std::vector<Vec2> circle = MeshUtil::GetCircleShape(0.2f, 2, {0, 0});
  ASSERT_EQ(circle.size(), 3u);
  EXPECT_NEAR(glm::length(circle[0] - Vec2(0, 0.5f)), 0.0f, 1e-6f);
  for (const Vec2& p : circle) EXPECT_NEAR(glm::length(p), 0.5f, 1e-6f);
  EXPECT_GT(circle[1].x, 0.0f) << "clockwise from the top";
}

TEST(MeshUtil, ACircleGetsAFillCoveringItAndAClosedOutline) {
  engine::Mesh fill, outline;
  MeshUtil::UpdateCircleMeshes(fill, 1, 16, {2, 0}, engine::Color::White(), outline, 0.2f, engine::Color::Black(),
                               ShapeMeshType::Simple, false);
  EXPECT_EQ(fill.triangleCount(), 14);
  float area = 0;
  for (int t = 0; t < fill.triangleCount(); ++t) {
    const auto& v = fill.vertices();
    const auto& i = fill.triangles();
    area += -Cross(XY(v[i[3 * t + 1]] - v[i[3 * t]]), XY(v[i[3 * t + 2]] - v[i[3 * t]])) / 2;
  }
  // Sixteen triangles from the centre, each of area sin(22.5 degrees) / 2, add up to about 3.06.
  // Comparing with pi would fail, since the polygon lies inside the circle.
  EXPECT_NEAR(area, 8 * std::sin(2 * 3.14159265f / 16), 1e-4f) << "the polygon's area, facing the viewer";
  EXPECT_EQ(outline.triangles().size(), 6u * 16);
  // The closed band has 16 pairs and a closing one, so 2 * 17 = 34 coordinates.
  EXPECT_EQ(outline.uvs().size(), 34u) << "circle outlines carry texture coordinates";
  EXPECT_EQ(outline.colors().front(), engine::Color::Black());
  MeshUtil::UpdateCircleMeshes(fill, 1, 16, {2, 0}, engine::Color::White(), outline, 0.2f, engine::Color::Black(),
                               ShapeMeshType::Simple, true);
  EXPECT_EQ(outline.vertexCount(), 4 * 16) << "line-only: one strip per segment";
}

// --- the shape tool on a node ---

class ShapeToolTest : public ::testing::Test {
 protected:
  // The engine member is declared last in the class but is already built when this constructor
  // body runs, so it can be handed to the physics system.
  ShapeToolTest() { engine.AddSystem<engine::Physics2DSystem>(engine); }
  ShapeTool* Tool(ShapeTool::ShapeType type) {
    engine::SceneObject* node = engine.scene().CreateObject("Shape");
    ShapeTool* tool = node->AddComponent<ShapeTool>();
    tool->shapeType = type;
    // Called by hand so that a test can look at the meshes and the collider without running a
    // frame first.
    tool->UpdateMesh();
    return tool;
  }
  engine::Engine engine;
};

TEST_F(ShapeToolTest, EachShapeGetsItsFillItsOutlineChildAndOneColliderOfItsKind) {
  ShapeTool* tool = Tool(ShapeTool::ShapeType::Box);
  engine::SceneObject& node = tool->sceneObject();
  engine::Transform* outline = node.transform().Find("Outline");
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->localPosition(), Vec3(0, 0, -0.1f)) << "in front of the fill";
  EXPECT_EQ(node.transform().childCount(), 1);
  ASSERT_NE(tool->fillMesh(), nullptr);
  EXPECT_EQ(tool->fillMesh()->triangleCount(), 2);
  EXPECT_GT(tool->outlineMesh()->triangleCount(), 0);
  EXPECT_NE(node.GetComponent<engine::BoxCollider2D>(), nullptr);

  struct Case {
    ShapeTool::ShapeType type;
    bool box, circle, polygon;
  };
  // The tool starts as a box and ends as one, so each change has to remove the previous collider,
  // and the last one shows that a removed kind can come back. Counting the components, not just
  // finding one, would reveal a leftover.
  for (const Case& c : {Case{ShapeTool::ShapeType::Circle, false, true, false},
                        Case{ShapeTool::ShapeType::Polygon, false, false, true},
                        Case{ShapeTool::ShapeType::Box, true, false, false}}) {
    tool->shapeType = c.type;
    tool->UpdateMesh();
    engine.RunFrame(0.02f);  // destruction is deferred to the end of the frame
    EXPECT_EQ(node.GetComponents<engine::BoxCollider2D>().size(), c.box ? 1u : 0u);
    EXPECT_EQ(node.GetComponents<engine::CircleCollider2D>().size(), c.circle ? 1u : 0u);
    EXPECT_EQ(node.GetComponents<engine::PolygonCollider2D>().size(), c.polygon ? 1u : 0u);
    EXPECT_EQ(node.transform().childCount(), 1) << "the same Outline child is kept";
    EXPECT_TRUE(tool->shapeError().empty());
  }
  // The polygon collider takes the collider resolution's outline.
  tool->shapeType = ShapeTool::ShapeType::Polygon;
  tool->points = {{{0, 0}}, {{2, 0}, ShapePointType::MirrorBezier, {{0, 1}, {0, -1}}}, {{2, 2}}, {{0, 2}}};
  tool->colliderResolution = 3;
  tool->meshResolution = 5;
  tool->UpdateMesh();
  // Point 1 is the only Bezier point, and the two segments touching it are curved. Each adds
  // resolution - 1 points including its end: 1 + 2 + 2 + 1 = 6 at resolution 3, and 10 for the
  // fill at resolution 5. The two resolutions differ so that a mix-up would show.
  EXPECT_EQ(tool->polyCollider->points().size(), 1u + 2 + 2 + 1);
  EXPECT_EQ(tool->fillMesh()->vertexCount(), 1 + 4 + 4 + 1);
}

TEST_F(ShapeToolTest, PolygonOutlinesSampleBezierSegmentsAndStretchShortHandles) {
  ShapeTool* tool = Tool(ShapeTool::ShapeType::Polygon);
  tool->points = {{{0, 0}}, {{2, 0}}, {{2, 2}}, {{0, 2}}};
  EXPECT_EQ(tool->GetPolyShape(5).size(), 4u) << "corners only";
  tool->points = {{{0, 0}}, {{1, -1}, ShapePointType::LinearBezier, {{0.05f, 0}, {-1, 0}}}, {{2, 0}}};
  const std::vector<Vec2> shape = tool->GetPolyShape(5);
  EXPECT_EQ(shape.size(), 1u + 4 + 4) << "each of the Bezier point's two segments adds 4 samples";
  // The first handle was given a length of 0.05. It is read after the outline was sampled, and by
  // then has been stretched to the minimum of 0.15.
  EXPECT_NEAR(glm::length(tool->points[1].GetHandle(0)), 0.15f, 1e-6f);
  // The segment leading into the Bezier point uses its second handle at double length, which puts
  // the control point at (-1, -1). Four steps per segment make the first sample t = 0.25.
  EXPECT_EQ(shape[1], ShapeTool::GetBezierPos(std::vector<Vec2>{Vec2(0, 0), Vec2(1, -1) + 2.0f * Vec2(-1, 0), Vec2(1, -1)}, 0.25f));
  tool->points[0].pointType = ShapePointType::MirrorBezier;
  tool->points[0]._handles.clear();
  EXPECT_EQ(tool->points[0].handles(), (std::vector<Vec2>{{1, 1}, {-1, -1}})) << "missing handles get the default pair";
  tool->InsertPoint(0, {5, 5});
  EXPECT_EQ(tool->points.back().position, Vec2(5, 5)) << "index 0 appends";
  EXPECT_EQ(tool->points.back().pointType, ShapePointType::Corner);
  // Any other index seen here inserts in place: the new point becomes number 1 and the later ones
  // move up.
  tool->InsertPoint(1, {6, 6});
  EXPECT_EQ(tool->points[1].position, Vec2(6, 6));
  engine::LogCapture log;
  // A single point makes no curve, so the call logs the count and gives the zero vector, not the
  // point (3, 3) itself.
  EXPECT_EQ(ShapeTool::GetBezierPos(std::vector<Vec2>{{3, 3}}, 0.5f), Vec2(0.0f));
  EXPECT_TRUE(log.Contains("Invalid point count! : 1"));
  EXPECT_EQ(ShapeTool::GetBezierPos(std::vector<Vec2>{{0, 0}, {2, 0}}, 7), Vec2(2, 0)) << "t is clamped";
  EXPECT_EQ(ShapeTool::GetPointsForBezierLine(std::vector<Vec2>{{0, 0}, {2, 0}}, 1).size(), 2u)
      << "a single sample cannot reach both ends";
}

TEST_F(ShapeToolTest, BadOutlinesGiveOneClearWarningNoMeshAndNoCollider) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<ShapePoint> points;
    const char* reason;
  };
  // The bow tie's first edge meets its third near (1.33, 1.33). Two points are reported here as
  // too few distinct corners, whereas the clipper called directly speaks of fewer than 3 points.
  const std::vector<Case> cases{
      {"a bow tie", {{{0, 0}}, {{4, 4}}, {{4, 0}}, {{0, 2}}}, "crosses itself"},
      {"two points", {{{0, 0}}, {{2, 0}}}, "fewer than 3 distinct corners"},
      {"a NaN point", {{{0, 0}}, {{nan, 1}}, {{2, 0}}}, "not finite"},
      {"a flat line", {{{0, 0}}, {{1, 0}}, {{2, 0}}}, "fewer than 3 distinct corners"},
  };
  for (const Case& c : cases) {
    ShapeTool* tool = Tool(ShapeTool::ShapeType::Polygon);
    ASSERT_TRUE(tool->shapeError().empty());
    // The default polygon must have a fill first; otherwise the empty meshes checked below could
    // simply never have been built.
    ASSERT_GT(tool->fillMesh()->triangleCount(), 0);
    engine::LogCapture log;
    tool->points = c.points;
    tool->UpdateMesh();
    // The second rebuild meets the same bad outline and must stay silent, which is why the log
    // count below is 1 and not 2.
    tool->UpdateMesh();
    EXPECT_NE(tool->shapeError().find(c.reason), std::string::npos) << c.name << ": " << tool->shapeError();
    EXPECT_EQ(log.Count("ShapeTool Shape: "), 1) << c.name << ": one warning, not one per rebuild";
    EXPECT_EQ(tool->fillMesh()->vertexCount(), 0) << c.name;
    EXPECT_EQ(tool->outlineMesh()->vertexCount(), 0) << c.name;
    // The collider is switched off but kept, so the pointer can still be used here and the good
    // outline below only has to switch it on again.
    EXPECT_FALSE(tool->polyCollider->enabled()) << c.name;
    // A good outline brings both back.
    tool->points = {{{0, 0}}, {{2, 0}}, {{1, 2}}};
    tool->UpdateMesh();
    EXPECT_TRUE(tool->shapeError().empty()) << c.name;
    EXPECT_EQ(tool->fillMesh()->triangleCount(), 1) << c.name;
    EXPECT_TRUE(tool->polyCollider->enabled()) << c.name;
  }
}

}  // namespace
}  // namespace trickshot
