// Building an object tree from JSON happens in three passes, so that handlers see a complete tree:
// create every object and attach its components (handlers held back), fill the components' fields
// (references resolve against the finished tree), then deliver wake and enable handlers in pre-order.
//
//   {"name": "Root", "active": true, "position": [0,0,0], "scale": [1,1,1],
//    "components": [{"type": "Slider", "enabled": true, "fields": {"value": 0.5}}],
//    "children": [ ...the same shape... ]}
#include "engine/core/Template.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

// The fields pointer refers into the caller's JSON tree, which therefore has to stay unchanged
// until FillFields is through.
struct Pending {
  Component* component;
  const ComponentRegistry::Entry* entry;
  const nlohmann::json* fields;
};

// A missing key leaves that part of the transform as it was. An array that is too short or holds
// something other than numbers throws, and BuildObjectTree then rejects the tree.
void ApplyTransform(Transform& t, const nlohmann::json& node) {
  if (auto it = node.find("position"); it != node.end())
    t.localPosition = {it->at(0).get<float>(), it->at(1).get<float>(), it->at(2).get<float>()};
  if (auto it = node.find("rotation"); it != node.end())
    t.localRotation = {it->at(0).get<float>(), it->at(1).get<float>(), it->at(2).get<float>(), it->at(3).get<float>()};
  if (auto it = node.find("scale"); it != node.end())
    t.localScale = {it->at(0).get<float>(), it->at(1).get<float>(), it->at(2).get<float>()};
}

// Creates the node, then its components, then its children, so pending lists a parent's components
// before those of its descendants. A component of unknown type is logged and left out, while the
// rest of the node is still built.
Ref<SceneObject> CreateNode(const nlohmann::json& node, SceneObject* parent, std::vector<Pending>& pending) {
  std::string name = node.value("name", "Object");
  Ref<SceneObject> object = parent ? SceneObject::Create(name, *parent) : SceneObject::Create(name);
  ApplyTransform(object->transform(), node);
  if (auto it = node.find("components"); it != node.end()) {
    for (auto& c : *it) {
      const std::string type = c.value("type", "");
      const ComponentRegistry::Entry* entry = ComponentRegistry::Find(type);
      if (!entry) {
        Log::Error("template: unknown component type \"" + type + "\" on \"" + name + "\"");
        continue;
      }
      Component* component = entry->attach(*object);
      // Switched off while handlers are still held back, so the later refresh already sees the
      // component as disabled.
      if (!c.value("enabled", true)) component->SetEnabled(false);
      if (auto f = c.find("fields"); f != c.end()) pending.push_back({component, entry, &*f});
    }
  }
  if (auto it = node.find("children"); it != node.end())
    for (auto& child : *it) CreateNode(child, object.get(), pending);
  // Left until the subtree exists. Activate may call RefreshTree here, which is why the build must
  // still be open.
  if (!node.value("active", true)) object->Activate(false);
  return object;
}

// Errors stay local to one field: an unknown name gives a warning, a value its loader rejects
// gives an error, and the component keeps whatever it had there. The other fields are still
// filled.
void FillFields(const std::vector<Pending>& pending, const TemplateContext& ctx) {
  for (auto& p : pending) {
    for (auto& [field, value] : p.fields->items()) {
      auto loader = p.entry->fields.find(field);
      if (loader == p.entry->fields.end()) {
        Log::Warning("template: " + p.entry->name + " has no field \"" + field + "\"");
        continue;
      }
      try {
        loader->second(*p.component, value, ctx);
      } catch (const std::exception& e) {
        Log::Error("template: bad value of " + p.entry->name + "." + field + ": " + e.what());
      }
    }
  }
}

}  // namespace

// BeginBuild is matched by EndBuild on the normal path and in the catch block; an exit without it
// would leave the World in build mode.
Ref<SceneObject> BuildObjectTree(const nlohmann::json& tree, SceneObject* parent) {
  if (!tree.is_object()) {
    Log::Error("template: the tree is not a JSON object");
    return {};
  }
  World& world = World::Get();
  std::vector<Pending> pending;
  Ref<SceneObject> root;
  world.BeginBuild();
  try {
    root = CreateNode(tree, parent, pending);
    // The context is made from the finished root, so a reference can point at an object that comes
    // later in the JSON than the component holding it.
    FillFields(pending, TemplateContext(*root));
  } catch (const std::exception& e) {
    // The build is closed before the cleanup, so DestroyNow runs outside it.
    world.EndBuild();
    Log::Error(std::string("template: malformed tree: ") + e.what());
    if (root) DestroyNow(root);
    return {};
  }
  world.EndBuild();
  // A root that is inactive, or sits under an inactive parent, is not refreshed; its handlers wait
  // until it is activated.
  if (root->activeInTree()) world.RefreshTree(*root);
  return root;
}

// A template already marked dead spawns nothing and gives an empty Ref.
Ref<SceneObject> Template::Spawn(SceneObject* parent) const {
  if (!IsAlive()) return {};
  return BuildObjectTree(tree_, parent);
}

}  // namespace engine
