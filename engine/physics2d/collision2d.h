// What 2D contact callbacks and 2D scene queries hand to game code.
#pragma once

#include "engine/physics2d/physics2d_world.h"

#include <vector>

namespace engine {

class Collider2D;
class Rigidbody2D;
class SceneObject;
class Transform;

// One side's view of a touching pair: "other" things are the other side's.
struct Collision2D {
  Collider2D* collider = nullptr;        // the other collider
  Rigidbody2D* rigidbody = nullptr;      // the other body (null for a collider without a body)
  SceneObject* sceneObject = nullptr;    // the other body's object (the other collider's without a body)
  Collider2D* ownCollider = nullptr;     // the receiver's collider of this pair
  Rigidbody2D* ownRigidbody = nullptr;   // the receiver's body (null without one)
  std::vector<Contact2DPoint> contacts;  // normals point towards the receiver
  Vec2 impulse{0.0f};                    // total normal impulse on the receiver this step (N s)
  Vec2 relativeVelocity{0.0f};           // other's velocity minus the receiver's, before the step (m/s)

  int contactCount() const { return int(contacts.size()); }
  // The contact at `index`, or a zero contact when out of range.
  Contact2DPoint GetContact(int index) const {
    return index >= 0 && index < contactCount() ? contacts[size_t(index)] : Contact2DPoint{};
  }
  Transform* transform() const;
};

// The hit of a 2D ray.
struct RaycastHit2D {
  Vec2 point{0.0f};
  Vec2 normal{0.0f};              // the surface normal facing the ray's origin
  float distance = 0;             // m from the origin
  float fraction = 0;             // distance / the ray's length
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;  // null for a collider without a body
  Transform* transform() const;      // the collider's object's transform
};

}  // namespace engine
