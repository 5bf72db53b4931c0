/*
 * Drives a scene frame by frame: it advances the clock, runs fixed steps, calls component hooks,
 * resumes routines and due calls, and takes the systems through their stages in order. A global
 * pointer names the current engine; RunFrame sets it for its duration and puts the former one
 * back, so engines can nest. Destroyed objects are flushed at the end of the frame, and only then
 * is a scene queued by LoadScene built.
 */
#include "engine/core/engine.h"

#include "engine/core/log.h"
#include "engine/core/scheduler.h"

#include <algorithm>
#include <ctime>

namespace engine {

namespace {
Engine* g_current = nullptr;

bool IsStarted(const Component& c) { return ComponentLifecycle::started(c); }
void MarkStarted(Component& c) { ComponentLifecycle::MarkStarted(c); }

constexpr uint8_t kEveryComponent = 0;

// Calls `hook` on every live, started, active and enabled component that overrides it (`hookBit`,
// FrameHooks; kEveryComponent: every component), in creation order. The list is snapshot as handles, so components made during the
// pass wait for the next one and components destroyed at once during it are skipped.
template <class F>
void ForEachRunning(Scene& scene, std::vector<Handle<Component>>& buffer, uint8_t hookBit, F&& hook) {
  // The engine's passes share this buffer, so a hook must not start another pass: that would clear
  // the list being walked.
  buffer.clear();
  for (Component* c : scene.componentsInOrder())
    if (hookBit == kEveryComponent || (c->frameHooks() & hookBit)) buffer.emplace_back(c);
  for (Handle<Component>& h : buffer) {
    Component* c = h.get();
    if (c && !c->IsDestroyed() && c->isActiveAndEnabled() && IsStarted(*c)) hook(*c);
  }
}
}  // namespace

const char* FramePhaseName(FramePhase phase) {
  static const char* names[kFramePhaseCount] = {"logic", "physics", "animation", "UI", "render planning"};
  return names[int(phase)];
}

double FrameProfile::total() const {
  double sum = 0;
  for (double s : seconds) sum += s;
  return sum;
}

namespace {
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

// Books the time since the last mark to `phase` and moves the mark: a mark at 1.000 and a call at
// 1.004 add 0.004.
void Engine::Charge(FramePhase phase) {
  if (!profiling_) return;
  const double now = ThreadCpuSeconds();
  profile_.seconds[int(phase)] += now - profileMark_;
  profileMark_ = now;
}

Engine::Engine() {
  previous_ = g_current;
  g_current = this;
  scene_ = std::make_unique<Scene>(this);
  routines_ = std::make_unique<RoutineScheduler>(clock_);
  invokes_ = std::make_unique<InvokeScheduler>(clock_);
}

Engine::~Engine() {
  Engine* outer = g_current;
  g_current = this;  // destruction hooks see this engine
  scene_->DestroyAllNow();  // while the scene is still reachable: hooks may call Destroy or Find
  scene_.reset();
  // Systems outlive the scene, so hooks run during its destruction can still reach them. They go
  // in reverse order of adding, so a later one may rely on an earlier one.
  for (auto it = ownedSystems_.rbegin(); it != ownedSystems_.rend(); ++it) it->reset();
  ownedSystems_.clear();
  routines_.reset();
  invokes_.reset();
  g_current = outer == this ? previous_ : outer;
}

Engine& Engine::Current() {
  if (!g_current) {
    Log::Error("No engine is running");
    std::abort();
  }
  return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

void Engine::AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system) {
  EngineSystem* raw = system.get();
  ownedSystems_.push_back(std::move(system));
  systemsByType_[type] = raw;
  systemsInOrder_.push_back(raw);
  // Stable, so systems of equal order run as they were added: orders 10, 0, 10 give 0, first 10,
  // second 10.
  std::stable_sort(systemsInOrder_.begin(), systemsInOrder_.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
}

// Rounds are capped at 16, so starts that keep enabling others cannot hang the frame; what is
// still queued then waits for the next call.
void Engine::RunPendingStarts() {
  // Starts may enable more components; those start in the same pass.
  for (int round = 0; round < 16; ++round) {
    std::vector<Component*> pending = scene_->TakePendingStarts();
    if (pending.empty()) return;
    std::vector<Handle<Component>> handles(pending.begin(), pending.end());
    for (Handle<Component>& h : handles) {
      Component* c = h.get();
      if (!c || c->IsDestroyed() || IsStarted(*c) || !c->isActiveAndEnabled()) continue;
      // Marked before the call, so a Start that gets its own component queued again does not run
      // twice.
      MarkStarted(*c);
      c->Start();
    }
  }
}

void Engine::RunFixedStep() {
  clock_.inFixedStep = true;
  ++clock_.physicsStepCount;
  clock_.fixedTime += clock_.fixedDeltaTime;
  RunPendingStarts();
  ForEachRunning(*scene_, dispatchBuffer_, kFixedUpdateHook, [](Component& c) { c.FixedUpdate(); });
  routines_->ResumePhysicsStepWaits();
  for (EngineSystem* s : systemsInOrder_) {
    Charge(FramePhase::Logic);
    s->PhysicsStep(clock_.fixedDeltaTime);
    Charge(s->phase());
  }
  clock_.inFixedStep = false;
}

void Engine::RunFrame(float realSeconds) {
  Engine* outer = g_current;
  g_current = this;
  realSeconds = std::max(0.0f, realSeconds);
  // The cap limits how many fixed steps a long stall can cause. With 2 s real, a maximum of 0.1
  // and a time scale of 0.5, deltaTime is 0.05 while realtimeSinceStartup gains 2.
  float unscaled = std::min(realSeconds, clock_.maximumDeltaTime);
  ++clock_.frameCount;
  clock_.realtimeSinceStartup += realSeconds;
  clock_.unscaledDeltaTime = unscaled;
  clock_.unscaledTime += unscaled;
  clock_.deltaTime = unscaled * clock_.timeScale;
  clock_.time += clock_.deltaTime;
  if (profiling_) {
    profile_ = {};
    profileMark_ = ThreadCpuSeconds();
  }
  // Each system call is charged to its system's phase, the rest to logic.
  auto eachSystem = [&](auto&& call) {
    for (EngineSystem* s : systemsInOrder_) {
      Charge(FramePhase::Logic);
      call(*s);
      Charge(s->phase());
    }
  };

  eachSystem([](EngineSystem& s) { s.BeginFrame(); });

  clock_.accumulator += clock_.deltaTime;
  const double step = clock_.fixedDeltaTime;
  // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 is carried over. The 1e-9
  // absorbs rounding just below a whole step, and the clamp then keeps the remainder from going
  // negative. A step of zero runs none instead of looping forever.
  while (step > 0 && clock_.accumulator + 1e-9 >= step) {
    clock_.accumulator = std::max(0.0, clock_.accumulator - step);
    RunFixedStep();
  }

  // A frame may have no fixed step, so starts are run here too, before the first Update.
  RunPendingStarts();
  ForEachRunning(*scene_, dispatchBuffer_, kUpdateHook, [](Component& c) { c.Update(); });
  routines_->ResumeFrameWaits();
  invokes_->RunDue();
  ForEachRunning(*scene_, dispatchBuffer_, kLateUpdateHook, [](Component& c) { c.LateUpdate(); });
  eachSystem([&](EngineSystem& s) { s.Animate(clock_.deltaTime); });
  float interpolation = Time::interpolationFactor();
  eachSystem([&](EngineSystem& s) { s.PreRender(interpolation); });
  eachSystem([](EngineSystem& s) { s.Render(); });
  routines_->ResumeEndOfFrameWaits();
  eachSystem([](EngineSystem& s) { s.EndFrame(); });
  scene_->FlushDestroyed();

  if (hasPendingScene_) {
    // Cleared before building, so a LoadScene made by the builder queues another load for the next
    // frame.
    hasPendingScene_ = false;
    std::string name = std::move(pendingScene_);
    BuildScene(name);
  }
  Charge(FramePhase::Logic);
  g_current = outer;
}

void Engine::RegisterScene(std::string name, SceneBuilder builder) { sceneBuilders_[std::move(name)] = std::move(builder); }

void Engine::SetSceneLoader(std::function<bool(std::string_view, Scene&)> loader) { sceneLoader_ = std::move(loader); }

// Only records the name, so a later call in the same frame replaces it. With a loader set, an
// unknown name is accepted here and the failure shows only in BuildScene.
bool Engine::LoadScene(std::string_view name) {
  if (!sceneBuilders_.count(name) && !sceneLoader_) {
    Log::Warning("Scene \"{}\" is unknown", name);
    return false;
  }
  pendingScene_ = std::string(name);
  hasPendingScene_ = true;
  return true;
}

bool Engine::LoadSceneNow(std::string_view name) {
  if (!sceneBuilders_.count(name) && !sceneLoader_) {
    Log::Warning("Scene \"{}\" is unknown", name);
    return false;
  }
  return BuildScene(name);
}

// Systems are told before the old objects go, and a registered builder takes precedence over the
// loader. If loading fails, the old scene has already been cleared and the new name stays set.
bool Engine::BuildScene(std::string_view name) {
  for (EngineSystem* s : systemsInOrder_) s->SceneUnloading();
  scene_->DestroyNonPersistent();
  scene_->SetName(std::string(name));
  if (auto it = sceneBuilders_.find(name); it != sceneBuilders_.end()) {
    it->second(*scene_);
    return true;
  }
  if (sceneLoader_ && sceneLoader_(name, *scene_)) return true;
  Log::Warning("Scene \"{}\" could not be loaded", name);
  return false;
}

void Engine::SendApplicationFocus(bool focused) {
  ForEachRunning(*scene_, dispatchBuffer_, kEveryComponent, [&](Component& c) { c.OnApplicationFocus(focused); });
}

void Engine::SendApplicationPause(bool paused) {
  ForEachRunning(*scene_, dispatchBuffer_, kEveryComponent, [&](Component& c) { c.OnApplicationPause(paused); });
}

SceneObject* CreateObject(std::string name, Transform* parent) {
  return Engine::Current().scene().CreateObject(std::move(name), parent);
}

// Does nothing without an engine, whereas CreateObject aborts through Current.
void Destroy(Object* object) {
  if (Engine* e = Engine::CurrentOrNull()) e->scene().Destroy(object);
}

}  // namespace engine
