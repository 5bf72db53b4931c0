// The cost of building flat shapes, which happens when a level is set up: ear clipping a star
// outline of n corners (the worst kind for the clipper: every other corner is reflex) and the
// bevelled band around it.
#include "engine/render/mesh.h"
#include "src/meshes/ear_clipper.h"
#include "src/meshes/outliner_tool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace trickshot;

std::vector<engine::Vec2> Star(int corners) {
  std::vector<engine::Vec2> out;
  for (int i = 0; i < corners; ++i) {
    const float a = float(i) * 6.2831853f / float(corners);
    const float r = i % 2 == 0 ? 1.0f : 0.6f;
    out.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return out;
}

void BM_EarClipStar(benchmark::State& state) {
  std::vector<Vector2z> points;
  for (const engine::Vec2& p : Star(int(state.range(0)))) points.emplace_back(p);
  for (auto _ : state) benchmark::DoNotOptimize(EarClipper::Triangulate(points));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EarClipStar)->RangeMultiplier(4)->Range(16, 256)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_BevelledBand(benchmark::State& state) {
  const std::vector<engine::Vec2> points = Star(int(state.range(0)));
  engine::Mesh mesh;
  for (auto _ : state) OutlinerTool::NewOulineMeshAlgo(points, 0.25f, mesh, engine::Color::Black());
}
BENCHMARK(BM_BevelledBand)->RangeMultiplier(4)->Range(16, 256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
