// The reflection visitor: every component, data asset and record declares its serialised fields
// once, in a Reflect(FieldVisitor&) function; the same declaration drives JSON loading and saving,
// template copies and the editor. A visitor either reads the fields (saving) or writes them
// (loading); the declaring code does not care which.
//
//   void Reflect(FieldVisitor& v) override {
//     v.Field("mass", mass);
//     v.Field("waypoints", waypoints);   // std::vector of a record with its own Reflect
//     v.Field("mode", mode);             // an enum declared with TRICKSHOT_ENUM_NAMES
//     v.Field("target", target);         // Handle<SceneObject> or Handle<SomeComponent>
//     v.Field("mesh", mesh);             // AssetPtr<Mesh>
//   }
#pragma once

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class FieldVisitor;

// A record (plain struct) with serialised fields.
template <class T>
concept Reflectable = requires(T t, FieldVisitor& v) { t.Reflect(v); };

// Enumerations name their values for the data files: specialise EnumNames<E>, or use the macro.
template <class E>
struct EnumNames;  // static std::span<const std::string_view> Get();

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::Get(); };

#define TRICKSHOT_ENUM_NAMES(EnumType, ...)                                 \
  template <>                                                              \
  struct engine::EnumNames<EnumType> {                                     \
    static std::span<const std::string_view> Get() {                       \
      static constexpr std::string_view names[] = {__VA_ARGS__};           \
      return names;                                                        \
    }                                                                      \
  };

// Describes the type an asset field expects, so a loader can make the right kind of asset.
struct AssetType {
  std::type_index type;
  const char* name;
  std::function<bool(const Asset&)> accepts;
};

template <class T>
AssetType AssetTypeOf() {
  return AssetType{std::type_index(typeid(T)), typeid(T).name(),
                   [](const Asset& a) { return dynamic_cast<const T*>(&a) != nullptr; }};
}

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  // True when the visitor writes into the fields (loading, copying into), false when it reads.
  virtual bool IsLoading() const = 0;

  virtual void Visit(std::string_view name, bool& value) = 0;
  virtual void Visit(std::string_view name, int& value) = 0;
  virtual void Visit(std::string_view name, float& value) = 0;
  virtual void Visit(std::string_view name, double& value) = 0;
  virtual void Visit(std::string_view name, std::string& value) = 0;
  virtual void Visit(std::string_view name, Vec2& value) = 0;
  virtual void Visit(std::string_view name, Vec3& value) = 0;
  virtual void Visit(std::string_view name, Vec4& value) = 0;
  virtual void Visit(std::string_view name, Quat& value) = 0;
  virtual void Visit(std::string_view name, Color& value) = 0;
  // An enumeration as an integer with its value names (files hold the names).
  virtual void VisitEnum(std::string_view name, int& value, std::span<const std::string_view> names) = 0;
  // A reference to a scene object or component; `accepts` says whether a target has the right type.
  virtual void VisitReference(std::string_view name, Object*& target,
                              const std::function<bool(Object*)>& accepts) = 0;
  // A reference to an asset by resource path.
  virtual void VisitAsset(std::string_view name, std::shared_ptr<Asset>& asset, const AssetType& type) = 0;
  // A nested record; false when the visitor skips it (for example it is missing in the file).
  virtual bool BeginRecord(std::string_view name) = 0;
  virtual void EndRecord() = 0;
  // A list: `size` holds the current length on entry and the length to use on return (a loading
  // visitor resizes the list to it). False when the visitor skips the list.
  virtual bool BeginList(std::string_view name, size_t& size) = 0;
  virtual void BeginElement(size_t index) = 0;
  virtual void EndElement() = 0;
  virtual void EndList() = 0;

  // --- typed front end ---
  void Field(std::string_view name, bool& v) { Visit(name, v); }
  void Field(std::string_view name, int& v) { Visit(name, v); }
  void Field(std::string_view name, float& v) { Visit(name, v); }
  void Field(std::string_view name, double& v) { Visit(name, v); }
  void Field(std::string_view name, std::string& v) { Visit(name, v); }
  void Field(std::string_view name, Vec2& v) { Visit(name, v); }
  void Field(std::string_view name, Vec3& v) { Visit(name, v); }
  void Field(std::string_view name, Vec4& v) { Visit(name, v); }
  void Field(std::string_view name, Quat& v) { Visit(name, v); }
  void Field(std::string_view name, Color& v) { Visit(name, v); }

  template <NamedEnum E>
  void Field(std::string_view name, E& v) {
    int i = static_cast<int>(v);
    VisitEnum(name, i, EnumNames<E>::Get());
    v = static_cast<E>(i);
  }

  template <Reflectable T>
  void Field(std::string_view name, T& record) {
    if (BeginRecord(name)) {
      record.Reflect(*this);
      EndRecord();
    }
  }

  template <class T>
    requires std::is_base_of_v<Object, T>
  void Field(std::string_view name, Handle<T>& handle) {
    Object* target = handle.get();
    VisitReference(name, target, [](Object* o) { return o == nullptr || dynamic_cast<T*>(o) != nullptr; });
    handle = dynamic_cast<T*>(target);
  }

  template <class T>
    requires std::is_base_of_v<Asset, T>
  void Field(std::string_view name, std::shared_ptr<T>& asset) {
    std::shared_ptr<Asset> base = asset;
    VisitAsset(name, base, AssetTypeOf<T>());
    asset = std::dynamic_pointer_cast<T>(base);
  }

  template <class T>
  void Field(std::string_view name, std::vector<T>& list) {
    size_t size = list.size();
    if (!BeginList(name, size)) return;
    if (IsLoading()) list.resize(size);
    for (size_t i = 0; i < list.size(); ++i) {
      BeginElement(i);
      if constexpr (std::is_same_v<T, bool>) {
        bool b = list[i];
        Field("", b);
        list[i] = b;
      } else {
        Field("", list[i]);
      }
      EndElement();
    }
    EndList();
  }
};

}  // namespace engine
