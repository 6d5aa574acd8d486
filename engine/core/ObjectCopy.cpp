// Three passes, as for templates: build the objects and attach the components (handlers held back),
// copy the fields once every copy exists (so references can be re-pointed), then deliver the handlers.
#include "engine/core/ObjectCopy.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// Remembers a finished copy together with its registry entry, so that Spawn can run the entry's
// copiers once the whole tree exists.
struct Pair {
  const Component* source;
  Component* copy;
  const ComponentRegistry::Entry* entry;
};

void CopyPlacement(const Transform& from, Transform& to) {
  to.localPosition = from.localPosition;
  to.localRotation = from.localRotation;
  to.localScale = from.localScale;
}

// Records every object, transform and copied component in ctx as it goes; the copiers receive that
// map later to turn references into the source tree into references to the copy.
Ref<SceneObject> CopyNode(const SceneObject& source, SceneObject* parent, CopyContext& ctx, std::vector<Pair>& pairs) {
  Ref<SceneObject> copy = parent ? SceneObject::Create(source.name(), *parent) : SceneObject::Create(source.name());
  ctx.Add(source, *copy);
  ctx.Add(source.transform(), copy->transform());
  CopyPlacement(source.transform(), copy->transform());
  for (auto& c : source.components()) {
    // The transform is skipped because Create already made one for the copy, and its placement was
    // copied above.
    if (!c->IsAlive() || c.get() == &source.transform()) continue;
    const ComponentRegistry::Entry* entry = ComponentRegistry::FindFor(*c);
    if (!entry) continue;
    Component* made = entry->attach(*copy);
    made->SetEnabled(c->enabled());
    made->SetStorageFlags(c->storageFlags());
    ctx.Add(*c, *made);
    pairs.push_back({c.get(), made, entry});
  }
  for (size_t i = 0; i < source.childCount(); ++i) CopyNode(source.child(i), copy.get(), ctx, pairs);
  // Copies start active, so only an inactive source needs a call, made after its children are
  // built.
  if (!source.activeSelf()) copy->Activate(false);
  return copy;
}

}  // namespace

Ref<SceneObject> ObjectCopy::Spawn(const SceneObject& source, SceneObject* parent) {
  World& world = World::Get();
  CopyContext ctx;
  std::vector<Pair> pairs;
  world.BeginBuild();
  Ref<SceneObject> root = CopyNode(source, parent, ctx, pairs);
  for (auto& p : pairs)
    for (auto& [name, copier] : p.entry->copiers) copier(*p.copy, *p.source, ctx);
  world.EndBuild();
  // Under an inactive parent, or with an inactive root, nothing is refreshed here.
  if (root->activeInTree()) world.RefreshTree(*root);
  return root;
}

}  // namespace engine
