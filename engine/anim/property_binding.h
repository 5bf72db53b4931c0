// The registry of animatable component properties. A component type registers its float and
// colour properties by name once (at start-up); clips then animate them through ClipCurve
// entries of that type and property. A colour property is animated per channel ("color.a").
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

#include <functional>
#include <string_view>

namespace engine {

struct FloatPropertyAccess {
  std::function<float(Component&)> get;
  std::function<void(Component&, float)> set;
};

struct ColorPropertyAccess {
  std::function<Color(Component&)> get;
  std::function<void(Component&, const Color&)> set;
};

class PropertyBindings {
 public:
  // Registers (or replaces) a float property of the component type named `typeName`.
  static void RegisterFloat(std::string_view typeName, std::string_view property, FloatPropertyAccess access);
  // Registers (or replaces) a colour property of the component type named `typeName`.
  static void RegisterColor(std::string_view typeName, std::string_view property, ColorPropertyAccess access);

  // Typed helpers: T is the component class (with kTypeName), the accessors its members.
  template <class T>
  static void RegisterFloat(std::string_view property, float (T::*getter)() const, void (T::*setter)(float)) {
    RegisterFloat(T::kTypeName, property,
                  {[getter](Component& c) { return (static_cast<T&>(c).*getter)(); },
                   [setter](Component& c, float v) { (static_cast<T&>(c).*setter)(v); }});
  }
  template <class T>
  static void RegisterColor(std::string_view property, Color (T::*getter)() const, void (T::*setter)(const Color&)) {
    RegisterColor(T::kTypeName, property,
                  {[getter](Component& c) { return (static_cast<T&>(c).*getter)(); },
                   [setter](Component& c, const Color& v) { (static_cast<T&>(c).*setter)(v); }});
  }

  // The registered accessors, or null.
  static const FloatPropertyAccess* FindFloat(std::string_view typeName, std::string_view property);
  static const ColorPropertyAccess* FindColor(std::string_view typeName, std::string_view property);
};

}  // namespace engine
