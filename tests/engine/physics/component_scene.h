// The component determinism scene: a floor, falling boxes, a capsule and a hinged door pushed by
// them, built from components in an Engine with a PhysicsSystem and run frame by frame at 1/50 s.
// Hash() folds the bits of every pose as the objects' transforms show them, and of the bodies'
// velocities and sleep flags.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace engine::test {

struct ComponentScene {
  Engine engine;
  std::vector<SceneObject*> moving;

  ComponentScene() {
    engine.AddSystem<PhysicsSystem>(engine);
    Scene& scene = engine.scene();
    SceneObject* floor = scene.CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({30, 1, 30});
    for (int i = 0; i < 6; ++i) {
      SceneObject* box = scene.CreateObject("Box");
      box->transform().SetPosition({float(i % 3) * 0.6f - 0.6f, 1.0f + float(i) * 1.2f, float(i % 2) * 0.4f});
      box->transform().SetEulerAngles({float(i * 11), float(i * 37), float(i * 7)});
      box->AddComponent<BoxCollider>()->SetSize({0.8f, 0.6f, 0.8f});
      box->AddComponent<Rigidbody>()->SetMass(1.0f + float(i % 3));
      moving.push_back(box);
    }
    SceneObject* capsule = scene.CreateObject("Capsule");
    capsule->transform().SetPosition({0.3f, 9, -0.2f});
    capsule->transform().SetEulerAngles({70, 0, 20});
    capsule->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
    capsule->AddComponent<Rigidbody>()->SetMass(2);
    moving.push_back(capsule);
    // A door on a vertical hinge at its left edge, in the way of what falls and rolls.
    SceneObject* door = scene.CreateObject("Door");
    door->transform().SetPosition({1.2f, 1.1f, 0});
    door->AddComponent<BoxCollider>()->SetSize({1.6f, 2, 0.1f});
    door->AddComponent<Rigidbody>()->SetMass(3);
    auto* hinge = door->AddComponent<HingeJoint>();
    hinge->anchor = {-0.8f, 0, 0};
    hinge->axis = {0, 1, 0};
    moving.push_back(door);
  }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      if (i == 200) moving[0]->GetComponent<Rigidbody>()->AddForce({0, 400, 150});
      if (i == 400) moving.back()->GetComponent<Rigidbody>()->AddForceAtPosition({0, 0, 300}, {2.0f, 1.1f, 0});
      engine.RunFrame(0.02f);
    }
  }

  uint64_t Hash() const {
    uint64_t h = 1469598103934665603ull;
    auto mixBits = [&](uint32_t bits) {
      h ^= bits;
      h *= 1099511628211ull;
    };
    auto mix = [&](float f) { mixBits(std::bit_cast<uint32_t>(f)); };
    for (SceneObject* o : moving) {
      const Vec3 p = o->transform().position();
      const Quat q = o->transform().rotation();
      mix(p.x), mix(p.y), mix(p.z);
      mix(q.x), mix(q.y), mix(q.z), mix(q.w);
      const Rigidbody* body = o->GetComponent<Rigidbody>();
      const Vec3 v = body->velocity();
      const Vec3 w = body->angularVelocity();
      mix(v.x), mix(v.y), mix(v.z);
      mix(w.x), mix(w.y), mix(w.z);
      mixBits(body->IsSleeping() ? 1u : 0u);
    }
    return h;
  }
};

}  // namespace engine::test
