/*
 * Finds registered component types by name or by C++ type, and wires event listeners stored as
 * JSON to their methods. The name map owns the entries and the type map points at them, so both
 * lead to the same Entry. A type has to pass through Add before the lookups can see it.
 */
#include "engine/core/ComponentRegistry.h"

#include "engine/io/Log.h"

namespace engine {
namespace {
struct Registry {
  std::map<std::string, std::unique_ptr<ComponentRegistry::Entry>, std::less<>> byName;
  std::map<std::type_index, ComponentRegistry::Entry*> byType;
};
// Built on first use, so registrations made during static initialisation work in whatever order
// they run.
Registry& R() {
  static Registry registry;
  return registry;
}
}  // namespace

ComponentRegistry::Entry& ComponentRegistry::Add(std::string name, std::type_index type) {
  auto& slot = R().byName[name];
  // A name registered again keeps its entry, so earlier pointers to it stay valid.
  if (!slot) slot = std::make_unique<Entry>();
  slot->name = std::move(name);
  R().byType[type] = slot.get();
  return *slot;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
  auto it = R().byName.find(name);
  return it == R().byName.end() ? nullptr : it->second.get();
}

const ComponentRegistry::Entry* ComponentRegistry::FindFor(const Component& component) {
  // typeid gives the dynamic type and the match is exact: an unregistered subclass is not found as
  // its base.
  auto it = R().byType.find(std::type_index(typeid(component)));
  return it == R().byType.end() ? nullptr : it->second;
}

bool ComponentRegistry::CallMethod(Component& component, std::string_view method) {
  const Entry* entry = FindFor(component);
  if (!entry) return false;
  auto it = entry->methods.find(method);
  if (it == entry->methods.end()) return false;
  it->second(component);
  return true;
}

void detail::FieldReader<Event<>>::Read(Event<>& out, const nlohmann::json& j, const TemplateContext& ctx) {
  for (auto& listener : j) {
    Ref<SceneObject> target = ctx.Resolve(listener.value("target", ""));
    const std::string type = listener.value("component", "");
    const std::string method = listener.value("method", "");
    if (!target) {
      Log::Error("template event: no object at \"" + listener.value("target", "") + "\"");
      continue;
    }
    const ComponentRegistry::Entry* entry = ComponentRegistry::Find(type);
    Ref<Component> component;
    // There is no break, so among several components of the type the last is taken.
    for (auto& c : target->components())
      if (entry && ComponentRegistry::FindFor(*c) == entry) component = Ref<Component>(c.get());
    // A component is found only when entry is set, so entry can be dereferenced after the first
    // test.
    if (!component || !entry->methods.count(method)) {
      Log::Error("template event: no method " + type + "." + method + " on \"" + target->name() + "\"");
      continue;
    }
    // Captures a Ref, so invoking the event after the component is gone does nothing.
    out.Add([component, method] {
      if (Component* c = component.get()) ComponentRegistry::CallMethod(*c, method);
    });
  }
}

}  // namespace engine
