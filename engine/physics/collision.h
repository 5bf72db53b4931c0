// What contact callbacks and scene queries hand to game code. The component pointers in them stay
// valid until the end of the frame (destruction is deferred to then); keep a Handle<T> to hold
// on to a component longer. A Collision handed to a callback lives for that call only.
#pragma once

#include "engine/physics/physics_types.h"

#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;

// One side's view of a touching pair: "other" things are the other side's.
struct Collision {
  Collider* collider = nullptr;       // the other collider
  Rigidbody* rigidbody = nullptr;     // the other body (null for a collider without a body)
  SceneObject* sceneObject = nullptr; // the other body's object (the other collider's without a body)
  std::vector<ContactPoint> contacts; // normals point towards the receiver
  Vec3 impulse{0.0f};                 // total normal impulse on the receiver this step (N s)
  Vec3 relativeVelocity{0.0f};        // other's velocity minus the receiver's, before the step (m/s)

  int contactCount() const { return int(contacts.size()); }
  // The contact at `index`, or a zero contact when out of range.
  ContactPoint GetContact(int index) const {
    return index >= 0 && index < contactCount() ? contacts[size_t(index)] : ContactPoint{};
  }
  Transform* transform() const;
};

// A hit of a scene query.
struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;   // null for a collider without a body
  Transform* transform() const;     // the collider's object's transform
};

}  // namespace engine
