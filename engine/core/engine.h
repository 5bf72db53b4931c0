// Engine: one running game. Owns the scene, the clock, the routine and call schedulers and the
// systems (physics, rendering, audio, ...) that modules plug in. One engine is current at a time;
// the static helpers (Time, Random, Destroy, ...) act on it.
//
// One frame, RunFrame(realSeconds):
//   1. clock: real step clamped to 1/3 s, scaled by the time scale
//   2. systems' BeginFrame (input)
//   3. fixed steps, as many as the scaled-time accumulator holds (none at time scale 0); each:
//      pending Start, FixedUpdate, routines waiting for the physics step, systems' PhysicsStep
//      (the physics module steps the world and reports triggers, then collisions)
//   4. pending Start, Update
//   5. routines waiting for the next frame, timed waits and WaitUntil
//   6. calls scheduled by name (Invoke)
//   7. LateUpdate
//   8. systems' Animate, then PreRender (physics poses interpolated) and Render
//   9. routines waiting for the end of the frame
//  10. deferred destruction, then a requested scene load
#pragma once

#include "engine/core/scene.h"
#include "engine/core/time.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class RoutineScheduler;
class InvokeScheduler;

// What a frame's CPU time went on, for profiles: the scene's components and the input and audio
// systems (logic), the physics systems, animation, the UI, and planning the drawing.
enum class FramePhase : uint8_t { Logic, Physics, Animation, UI, RenderPlanning };
constexpr int kFramePhaseCount = 5;
const char* FramePhaseName(FramePhase phase);

// Thread CPU seconds per phase in one frame (see Engine::SetProfiling).
struct FrameProfile {
  double seconds[kFramePhaseCount] = {};
  double total() const;
};

// A part of the engine driven by the frame loop. Lower `order` runs first within each phase.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual int order() const { return 0; }
  // Where a profile counts this system's time.
  virtual FramePhase phase() const { return FramePhase::Logic; }
  virtual void BeginFrame() {}
  virtual void PhysicsStep(float /*stepSeconds*/) {}
  virtual void Animate(float /*deltaSeconds*/) {}
  virtual void PreRender(float /*interpolation*/) {}
  virtual void Render() {}
  virtual void EndFrame() {}
  // The scene is about to drop its non-persistent objects (a scene load).
  virtual void SceneUnloading() {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine made last and not yet destroyed.
  static Engine& Current();
  static Engine* CurrentOrNull();

  Scene& scene() { return *scene_; }
  Clock& clock() { return clock_; }
  RoutineScheduler& routines() { return *routines_; }
  InvokeScheduler& invokes() { return *invokes_; }

  // --- systems ---
  template <class T, class... Args> T& AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    AddSystem(std::type_index(typeid(T)), std::move(system));
    return ref;
  }
  template <class T> T* GetSystem() const {
    auto it = systemsByType_.find(std::type_index(typeid(T)));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }
  const std::vector<EngineSystem*>& systems() const { return systemsInOrder_; }

  // Runs one frame of `realSeconds` real time.
  void RunFrame(float realSeconds);
  // With profiling on, every frame measures its thread CPU time per phase (a few clock reads per
  // system call); lastFrameProfile() is the last frame's, until the next frame.
  void SetProfiling(bool on) { profiling_ = on; }
  const FrameProfile& lastFrameProfile() const { return profile_; }

  // --- scenes ---
  // A scene is built by a registered builder, or else by the scene loader (the data module
  // installs one that reads scene files).
  using SceneBuilder = std::function<void(Scene&)>;
  void RegisterScene(std::string name, SceneBuilder builder);
  void SetSceneLoader(std::function<bool(std::string_view name, Scene&)> loader);
  // Replaces the scene at the end of this frame (persistent objects stay). False, with a warning,
  // when no builder or loader knows the name.
  bool LoadScene(std::string_view name);
  // Replaces the scene now; for start-up and tests.
  bool LoadSceneNow(std::string_view name);

  // --- application events ---
  void SendApplicationFocus(bool focused);
  void SendApplicationPause(bool paused);
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  int targetFrameRate = 60;

 private:
  void AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system);
  void RunPendingStarts();
  void RunFixedStep();
  bool BuildScene(std::string_view name);

  Clock clock_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<InvokeScheduler> invokes_;
  std::vector<std::unique_ptr<EngineSystem>> ownedSystems_;
  std::vector<EngineSystem*> systemsInOrder_;
  std::map<std::type_index, EngineSystem*> systemsByType_;
  std::map<std::string, SceneBuilder, std::less<>> sceneBuilders_;
  std::function<bool(std::string_view, Scene&)> sceneLoader_;
  std::string pendingScene_;
  bool hasPendingScene_ = false;
  bool quitRequested_ = false;
  bool profiling_ = false;
  FrameProfile profile_;
  double profileMark_ = 0;
  // Charges the CPU time since the last mark to `phase` (when profiling).
  void Charge(FramePhase phase);
  Engine* previous_ = nullptr;
  std::vector<Handle<Component>> dispatchBuffer_;
};

// --- shortcuts on the current engine's scene ---
SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
void Destroy(Object* object);
template <class T> T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Current().scene().FindObjectOfType<T>(includeInactive);
}
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Engine::Current().scene().FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine
