// Object pools: growth, double returns, foreign copies, the seven effect pools of the singleton,
// the level clean-up and effects that return themselves when their particles finish.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/render/render_system.h"
#include "src/foundation/object_pool.h"
#include "src/meshes/content_loaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace trickshot;

namespace {

class ObjectPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterContentLoaders();
    engine_.AddSystem<engine::RenderSystem>(std::make_unique<engine::NullRenderBackend>());
    templates_.SetDormant(true);
  }
  // A dormant effect template: a short burst and the self-returning component.
  ParticleFXBasic& Template(const char* name, float lifetime = 0.2f) {
    // The template goes into the fixture's own scene, not the engine's, so the copies a pool makes
    // can be told apart from it. The component comes last, after the particle system is fully set
    // up.
    engine::SceneObject* o = templates_.CreateObject(name);
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->main.duration = 0.05f;
    ps->main.startLifetime = lifetime;
    // With no steady emission only the burst creates particles, so the effect has an end: at most
    // 0.05 s of duration plus the particle lifetime, 0.25 s with the default. The self-return test
    // depends on that end.
    ps->emission.rateOverTime = 0;
    ps->emission.bursts.push_back({0, 3, 1, 0.01f});
    ps->SetSharedMaterial(engine::Material::Create("Particles/Additive"));
    return *o->AddComponent<ParticleFXBasic>();
  }
  // Declared before the template scene on purpose or not, the order matters: members die in
  // reverse, so the templates go while the engine still exists.
  engine::Engine engine_;
  engine::Scene templates_;
};

TEST_F(ObjectPoolTest, TakingMoreThanTheStartCountGrowsThePool) {
  engine::SceneObject* pivot = engine::CreateObject("Pivot");
  pool::ObjectPool<ParticleFXBasic> bombs(Template("Bomb"), 3, &pivot->transform());
  EXPECT_EQ(bombs.unusedObjects.size(), 3u);
  EXPECT_EQ(pivot->transform().childCount(), 3);
  EXPECT_FALSE(bombs.unusedObjects[0]->sceneObject().activeSelf());
  std::vector<ParticleFXBasic*> taken;
  // Three copies exist, so the fourth call finds the free list empty and the pool has to make one
  // more. The checks on taken[3] show that the extra copy comes out active and without a parent,
  // ready for use.
  for (int i = 0; i < 4; ++i) taken.push_back(bombs.GetObject());
  EXPECT_EQ(bombs.usedObjects.size(), 4u);
  EXPECT_TRUE(bombs.unusedObjects.empty());
  EXPECT_TRUE(taken[3]->sceneObject().activeSelf());
  EXPECT_EQ(taken[3]->transform().parent(), nullptr);
  for (ParticleFXBasic* fx : taken) bombs.ReturnObject(fx);
  EXPECT_EQ(bombs.unusedObjects.size(), 4u);
  EXPECT_TRUE(bombs.usedObjects.empty());
  // The grown copy stays in the pool after its return: the pivot now holds four children where it
  // began with three.
  EXPECT_EQ(pivot->transform().childCount(), 4);
}

TEST_F(ObjectPoolTest, ReturningAFreeCopyAgainWarnsAndChangesNothing) {
  engine::SceneObject* pivot = engine::CreateObject("Pivot");
  pool::ObjectPool<ParticleFXBasic> fx(Template("Debris"), 2, &pivot->transform());
  ParticleFXBasic* one = fx.GetObject();
  fx.ReturnObject(one);
  // The capture starts after the first, legitimate return, so the count of one belongs to the
  // second return alone.
  engine::LogCapture capture;
  fx.ReturnObject(one);
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "Returned object already in unused?"), 1);
  // A second entry for the same copy would make this 3, and two later callers could then be handed
  // one and the same object.
  EXPECT_EQ(fx.unusedObjects.size(), 2u);
  EXPECT_TRUE(fx.usedObjects.empty());
}

TEST_F(ObjectPoolTest, AForeignCopyWarnsAndIsAdopted) {
  engine::SceneObject* pivotA = engine::CreateObject("PivotA");
  engine::SceneObject* pivotB = engine::CreateObject("PivotB");
  pool::ObjectPool<ParticleFXBasic> a(Template("A"), 1, &pivotA->transform());
  pool::ObjectPool<ParticleFXBasic> b(Template("B"), 1, &pivotB->transform());
  ParticleFXBasic* stranger = b.GetObject();
  engine::LogCapture capture;
  // The copy was made by pool b and is still out when pool a receives it. Pool a takes it in like
  // one of its own: one free copy plus the stranger makes two, parented to pivotA and switched
  // off.
  a.ReturnObject(stranger);
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "Returned object does not belong to this pool?"), 1);
  EXPECT_EQ(a.unusedObjects.size(), 2u);
  EXPECT_EQ(stranger->transform().parent(), &pivotA->transform());
  EXPECT_FALSE(stranger->sceneObject().activeSelf());
}

TEST_F(ObjectPoolTest, AnEffectReturnsItselfOnceItsParticlesFinish) {
  engine::SceneObject* pivot = engine::CreateObject("Pivot");
  pool::ObjectPool<ParticleFXBasic> fx(Template("Spark", 0.1f), 1, &pivot->transform());
  ParticleFXBasic* spark = ObjectPool::GetFX(&fx);
  ASSERT_NE(spark, nullptr);
  EXPECT_TRUE(spark->ps()->isPlaying());
  // The particles need about 0.05 + 0.1 = 0.15 s, some 9 frames at 60 per second. The limit of 30
  // frames, half a second, ends the loop even if the effect never comes back, and the checks below
  // then fail.
  for (int i = 0; i < 30 && !fx.usedObjects.empty(); ++i) engine_.RunFrame(1.0f / 60);
  EXPECT_TRUE(fx.usedObjects.empty());
  EXPECT_EQ(fx.unusedObjects.size(), 1u);
  EXPECT_FALSE(spark->sceneObject().activeSelf());
}

// The singleton from a stored template, with effect templates as separate stored files.
TEST_F(ObjectPoolTest, TheSingletonBuildsSevenPoolsAndTheCleanUpSparesBossBloodAndRockets) {
  // The process id keeps test processes running side by side out of each other's files. Leftovers
  // under the same name are deleted before the folders are made.
  const auto dir = std::filesystem::temp_directory_path() / ("object_pool_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "Effects");
  std::filesystem::create_directories(dir / "Singletons");
  // The order must match the list of live effects further down, because the failure message there
  // looks up its name by the same index. The strings serve both as file names and as field names
  // of the pool component.
  const char* names[] = {"bombFx", "bulletDebrisFx", "bloodSplatterFx", "attractorNotesFx", "attractorSmokeFx", "bloodBossFx", "rocketFX"};
  std::string fields;
  for (const char* n : names) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the store reads it.
    std::ofstream(dir / "Effects" / (std::string(n) + ".json"))
        << R"({"objects": [{"name": ")" << n << R"(", "components": [
             {"type": "ParticleSystem", "main": {"looping": true}}, {"type": "ParticleFXBasic"}]}]})";
    fields += std::string(fields.empty() ? "" : ", ") + "\"" + n + "\": {\"prefab\": \"Effects/" + n + "\"}";
  }
  std::ofstream(dir / "Singletons" / "ObjectPool.json")
      << R"({"objects": [{"name": "ObjectPool", "components": [{"type": "ObjectPool", )" << fields << "}]}]}";
  {
    engine::AssetStore store;
    store.AddRoot(dir);
    ObjectPool* pools = ObjectPool::Instance();
    ASSERT_NE(pools, nullptr);
    const std::pair<ObjectPool::FxPool*, size_t> counts[] = {
        {pools->bombFxs.get(), 3},          {pools->bulletDebrisFxs.get(), 7},   {pools->bloodSplatterFxs.get(), 7},
        {pools->attractorNotesFxs.get(), 2}, {pools->attractorSmokeFxs.get(), 2}, {pools->bloodBossFxs.get(), 10},
        {pools->rocketFXs.get(), 10}};
    for (const auto& [pool, count] : counts) {
      ASSERT_NE(pool, nullptr);
      EXPECT_EQ(pool->unusedObjects.size(), count);
    }
    std::vector<ParticleFXBasic*> live = {ObjectPool::GetBombFX(),          ObjectPool::GetBulletDebrisFX(),
                                          ObjectPool::GetBloodSplatterFX(), ObjectPool::GetAttractorNotesFX(),
                                          ObjectPool::GetAttractorSmokeFX(), ObjectPool::GetBossBloodFX(),
                                          ObjectPool::GetRocketFX()};
    for (ParticleFXBasic* fx : live) ASSERT_NE(fx, nullptr);
    // One effect of each kind is out at this point. Indices 0 to 4 must come back, while 5 (boss
    // blood) and 6 (rocket) stay active and remain in their pools' used lists.
    pools->ForceReturnAllIngameObjects();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(live[size_t(i)]->sceneObject().activeSelf()) << names[i];
    EXPECT_TRUE(live[5]->sceneObject().activeSelf());
    EXPECT_TRUE(live[6]->sceneObject().activeSelf());
    EXPECT_EQ(pools->bloodBossFxs->usedObjects.size(), 1u);
    EXPECT_EQ(pools->rocketFXs->usedObjects.size(), 1u);
    pools->Init();  // a second Init builds nothing new
    EXPECT_EQ(pools->bombFxs->unusedObjects.size(), 3u);
    // Destroyed at once, while the asset store is still alive; no further frame runs in this test
    // to carry out a deferred destruction.
    engine::Engine::Current().scene().DestroyImmediate(&pools->sceneObject());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
