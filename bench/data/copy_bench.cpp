// Copying a template of 50 objects, each with a behaviour of a dozen fields (numbers, vectors, a
// list of records, references inside the tree and one outside, an asset), as bullets and effects
// are copied during play. The JSON line shows what a copy through file text would cost instead.
#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/data/instantiate.h"
#include "engine/data/object_tree.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

struct Point {
  Vec3 position{0};
  float wait = 0;
  void Reflect(FieldVisitor& v) {
    v.Field("position", position);
    v.Field("wait", wait);
  }
};

class Part : public Behaviour {
  TRICKSHOT_TYPE(Part)
 public:
  float mass = 1, drag = 0.1f;
  int hits = 3;
  bool breakable = true;
  std::string material = "Wood";
  Vec3 offset{0.5f, 1, 0};
  Color tint{1, 0.5f, 0.25f, 1};
  std::vector<Point> route{{{1, 0, 1}, 0.5f}, {{2, 0, 2}, 1}};
  Handle<SceneObject> parentPart, outside;
  Handle<Part> next;
  AssetPtr<TextAsset> label;
  void Reflect(FieldVisitor& v) override {
    v.Field("mass", mass);
    v.Field("drag", drag);
    v.Field("hits", hits);
    v.Field("breakable", breakable);
    v.Field("material", material);
    v.Field("offset", offset);
    v.Field("tint", tint);
    v.Field("route", route);
    v.Field("parentPart", parentPart);
    v.Field("outside", outside);
    v.Field("next", next);
    v.Field("label", label);
  }
};

struct Fixture {
  Engine engine;
  Scene templates;
  SceneObject* root = nullptr;
  // `external` adds the reference out of the tree and the asset made in code, which a copy keeps
  // but a file cannot hold.
  explicit Fixture(bool external = true) {
    RegisterComponentType<Part>();
    templates.SetDormant(true);
    SceneObject* outside = engine.scene().CreateObject("Outside");
    auto label = std::make_shared<TextAsset>("label");
    root = templates.CreateObject("Template");
    std::vector<SceneObject*> all{root};
    // A tree of 50: each object gets up to three children, breadth first.
    for (size_t i = 0; all.size() < 50; ++i)
      for (int c = 0; c < 3 && all.size() < 50; ++c)
        all.push_back(templates.CreateObject("Part" + std::to_string(all.size()), &all[i]->transform()));
    Part* previous = nullptr;
    for (SceneObject* o : all) {
      auto* part = o->AddComponent<Part>();
      Transform* p = o->transform().parent();
      part->parentPart = p ? &p->sceneObject() : nullptr;
      if (external) {
        part->outside = outside;
        part->label = label;
      }
      if (previous) previous->next = part;
      previous = part;
    }
  }
};

// The copy alone (destroying it is left out of the timing).
void BM_CopyTemplate50(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    SceneObject* copy = Instantiate(*f.root);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    f.engine.scene().DestroyImmediate(copy);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_CopyTemplate50);

// A copy and its destruction, as for a pooled-less bullet.
void BM_CopyAndDestroyTemplate50(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    SceneObject* copy = Instantiate(*f.root);
    benchmark::DoNotOptimize(copy);
    f.engine.scene().DestroyImmediate(copy);
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_CopyAndDestroyTemplate50);

void BM_CopyTemplate50ThroughJsonText(benchmark::State& state) {
  Fixture f(false);
  for (auto _ : state) {
    DataReport report;
    std::string text = JsonToText(SaveObjectTree(*f.root, report));
    std::vector<SceneObject*> copies = LoadObjectTreeText(text, f.engine.scene(), nullptr, "copy", report);
    benchmark::DoNotOptimize(copies);
    for (SceneObject* c : copies) f.engine.scene().DestroyImmediate(c);
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_CopyTemplate50ThroughJsonText);

}  // namespace

BENCHMARK_MAIN();
