// Object: the base of everything that lives in a scene (scene objects and components) and can be
// referred to weakly. Handle<T> is a generation-checked weak reference: once the object is really
// destroyed (at the end of the frame it was destroyed in), every handle to it tests as null.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }
  // True once Destroy was called; the object still exists until the end of the frame.
  bool IsDestroyed() const { return destroyRequested_; }

  // Resolves a slot and generation to the live object, or null.
  static Object* Resolve(uint32_t slot, uint32_t generation);
  // Objects alive in the process (for leak checks in tests).
  static size_t LiveCount();

 protected:
  friend class Scene;
  bool destroyRequested_ = false;

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

// A weak reference to an Object of type T (or derived). Converts implicitly from T*.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) {  // NOLINT: implicit on purpose, like a pointer
    if (object) {
      slot_ = static_cast<const Object*>(object)->slot();
      generation_ = static_cast<const Object*>(object)->generation();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.get())) {}

  // The object, or null when it was never set or has been destroyed.
  T* get() const {
    if (generation_ == 0) return nullptr;
    return static_cast<T*>(Object::Resolve(slot_, generation_));
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& other) const { return get() == other.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* other) const { return get() == other; }
  void Reset() { slot_ = generation_ = 0; }

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace engine
