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

// Maps the objects and components of a tree being copied to their copies, so references inside the
// tree point into the copy while references outside it stay as they are.
class CopyContext {
 public:
  void Add(const Object& source, Object& copy) { copies_[&source] = &copy; }
  template <class T>
  Ref<T> Map(const Ref<T>& source) const {
    T* p = source.get();
    if (!p) return {};
    auto it = copies_.find(static_cast<const Object*>(p));
    if (it == copies_.end()) return source;
    return Ref<T>(dynamic_cast<T*>(it->second));
  }

 private:
  std::map<const Object*, Object*> copies_;
};

class ComponentRegistry {
 public:
  using FieldLoader = std::function<void(Component&, const nlohmann::json&, const TemplateContext&)>;
  using FieldCopier = std::function<void(Component& to, const Component& from, const CopyContext&)>;
  struct Entry {
    std::string name;
    std::function<Component*(SceneObject&)> attach;
    std::map<std::string, FieldLoader, std::less<>> fields;
    // The stored fields again, as copiers: a copied object carries what a template would give it.
    std::map<std::string, FieldCopier, std::less<>> copiers;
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

// Enumerations are stored by their number.
template <class E>
  requires std::is_enum_v<E>
struct FieldReader<E> {
  static void Read(E& out, const nlohmann::json& j, const TemplateContext&) {
    out = static_cast<E>(j.get<std::underlying_type_t<E>>());
  }
};
// A list of any readable type, as a JSON array.
template <class V>
struct FieldReader<std::vector<V>> {
  static void Read(std::vector<V>& out, const nlohmann::json& j, const TemplateContext& ctx) {
    std::vector<V> items(j.size());
    for (size_t i = 0; i < j.size(); ++i) FieldReader<V>::Read(items[i], j.at(i), ctx);
    out = std::move(items);
  }
};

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

// Copies a stored field into the copy of its component; references into the copied tree, alone or
// in a list, are re-pointed at the copy. Types that cannot be assigned (events) start empty in the copy.
template <class V>
struct FieldCopier {
  static void Copy(V& to, const V& from, const CopyContext&) {
    if constexpr (std::is_copy_assignable_v<V>) to = from;
  }
};
template <class C>
struct FieldCopier<Ref<C>> {
  static void Copy(Ref<C>& to, const Ref<C>& from, const CopyContext& ctx) { to = ctx.Map(from); }
};
template <class C>
struct FieldCopier<std::vector<Ref<C>>> {
  static void Copy(std::vector<Ref<C>>& to, const std::vector<Ref<C>>& from, const CopyContext& ctx) {
    to.clear();
    to.reserve(from.size());
    for (const Ref<C>& item : from) to.push_back(ctx.Map(item));
  }
};
template <>
struct FieldCopier<Event<>> {
  static void Copy(Event<>&, const Event<>&, const CopyContext&) {}
};

}  // namespace detail

template <class T>
class ComponentRegistry::Registration {
 public:
  explicit Registration(Entry& entry) : entry_(entry) {}

  // The member may belong to a base class of T (a widget's own stored fields, for example).
  template <class V, class B>
    requires std::is_base_of_v<B, T>
  Registration& Field(std::string name, V B::*member) {
    entry_.copiers[name] = [member](Component& to, const Component& from, const CopyContext& ctx) {
      detail::FieldCopier<V>::Copy(static_cast<T&>(to).*member, static_cast<const T&>(from).*member, ctx);
    };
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
