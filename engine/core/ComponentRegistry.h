#pragma once
// Maps component type names to factories and named fields, so templates and scenes stored as JSON can
// name the system's components and fill their fields (values, references to objects or components of
// the same tree by path, event listeners naming a component's method).
//
//   ComponentRegistry::Register<Slider>("Slider").Field("value", &Slider::value);
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector.h"

namespace engine {

// Resolves paths inside the tree being built ("" or "." is its root; "a/b" a descendant).
class TemplateContext {
 public:
  explicit TemplateContext(SceneObject& root) : root_(root) {}
  Ref<SceneObject> Resolve(std::string_view path) const { return root_.FindPath(path); }

 private:
  SceneObject& root_;
};

class ComponentRegistry {
 public:
  using FieldLoader = std::function<void(Component&, const nlohmann::json&, const TemplateContext&)>;
  struct Entry {
    std::string name;
    std::function<Component*(SceneObject&)> attach;
    std::map<std::string, FieldLoader, std::less<>> fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>> methods;
  };

  template <class T>
  class Registration;

  template <class T>
  static Registration<T> Register(std::string name);
  static const Entry* Find(std::string_view name);
  static const Entry* FindFor(const Component& component);
  // Calls a registered method without arguments by name; false when there is none.
  static bool CallMethod(Component& component, std::string_view method);

 private:
  static Entry& Add(std::string name, std::type_index type);
};

namespace detail {

template <class V>
struct FieldReader;

#define ENGINE_PLAIN_FIELD(V)                                                             \
  template <>                                                                             \
  struct FieldReader<V> {                                                                 \
    static void Read(V& out, const nlohmann::json& j, const TemplateContext&) { out = j.get<V>(); } \
  };
ENGINE_PLAIN_FIELD(bool)
ENGINE_PLAIN_FIELD(int)
ENGINE_PLAIN_FIELD(long long)
ENGINE_PLAIN_FIELD(float)
ENGINE_PLAIN_FIELD(double)
ENGINE_PLAIN_FIELD(std::string)
ENGINE_PLAIN_FIELD(std::vector<std::string>)
#undef ENGINE_PLAIN_FIELD

template <>
struct FieldReader<Vector2> {
  static void Read(Vector2& out, const nlohmann::json& j, const TemplateContext&) {
    out = {j.at(0).get<float>(), j.at(1).get<float>()};
  }
};
template <>
struct FieldReader<Vector3> {
  static void Read(Vector3& out, const nlohmann::json& j, const TemplateContext&) {
    out = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
  }
};
template <>
struct FieldReader<Color> {
  static void Read(Color& out, const nlohmann::json& j, const TemplateContext&) {
    out = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.size() > 3 ? j.at(3).get<float>() : 1.0f};
  }
};
template <>
struct FieldReader<Ref<SceneObject>> {
  static void Read(Ref<SceneObject>& out, const nlohmann::json& j, const TemplateContext& ctx) {
    out = j.is_null() ? Ref<SceneObject>() : ctx.Resolve(j.get<std::string>());
  }
};
template <class C>
  requires std::is_base_of_v<Component, C>
struct FieldReader<Ref<C>> {
  static void Read(Ref<C>& out, const nlohmann::json& j, const TemplateContext& ctx) {
    out = {};
    if (j.is_null()) return;
    if (auto object = ctx.Resolve(j.get<std::string>())) out = object->template Find<C>();
  }
};
template <>
struct FieldReader<Event<>> {
  // [{"target": "path", "component": "TypeName", "method": "Name"}, ...]
  static void Read(Event<>& out, const nlohmann::json& j, const TemplateContext& ctx);
};

}  // namespace detail

template <class T>
class ComponentRegistry::Registration {
 public:
  explicit Registration(Entry& entry) : entry_(entry) {}

  template <class V>
  Registration& Field(std::string name, V T::*member) {
    entry_.fields[std::move(name)] = [member](Component& c, const nlohmann::json& j, const TemplateContext& ctx) {
      detail::FieldReader<V>::Read(static_cast<T&>(c).*member, j, ctx);
    };
    return *this;
  }
  Registration& Method(std::string name, void (T::*method)()) {
    entry_.methods[std::move(name)] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    return *this;
  }

 private:
  Entry& entry_;
};

template <class T>
ComponentRegistry::Registration<T> ComponentRegistry::Register(std::string name) {
  Entry& entry = Add(std::move(name), std::type_index(typeid(T)));
  entry.attach = [](SceneObject& object) -> Component* { return object.Attach<T>().get(); };
  return Registration<T>(entry);
}

}  // namespace engine
