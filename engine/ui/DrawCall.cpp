/*
 * Keeps two static lists, one of draw calls in use and one of released ones, and moves draw calls
 * between them: Take() hands out a pooled one or builds a new object, and Release() strips the
 * callbacks, deactivates the object and pools it. A draw call can be destroyed while listed, so
 * OnDestroy() removes it from both lists and Take() skips null entries. Each draw call renders
 * with its own material copy, which carries its own render queue.
 */
#include "engine/ui/DrawCall.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/player/Application.h"
#include "engine/render/RenderAssets.h"

namespace engine {
namespace {
std::vector<Ref<DrawCall>>& Active() {
  static std::vector<Ref<DrawCall>> active;
  return active;
}
std::vector<Ref<DrawCall>>& Pool() {
  static std::vector<Ref<DrawCall>> pool;
  return pool;
}
void EraseFrom(std::vector<Ref<DrawCall>>& list, const DrawCall* dc) {
  std::erase_if(list, [dc](const Ref<DrawCall>& r) { return r.get() == dc || r == nullptr; });
}
}  // namespace

void DrawCall::SetRenderQueue(int q) {
  // A listener must not replace itself while it runs; copying it here would cost an allocation per
  // draw call and frame.
  if (onRenderQueueChanged) onRenderQueueChanged(q);
  // The listener has run even when q is unchanged, and it still saw the old queue through
  // renderQueue().
  if (q == renderQueue_) return;
  renderQueue_ = q;
  if (dynamicMaterial_) dynamicMaterial_->SetRenderQueue(q);
}

void DrawCall::DisableMeshRenderer() {
  if (meshRenderer_) meshRenderer_->SetEnabled(false);
  // Remembered so that Take() knows to switch the renderer back on.
  mRendererEnable = false;
}

void DrawCall::SetBaseMaterial(const Ref<Material>& material) {
  if (!material) {
    baseMaterial_ = {};
    RenderAssets::Destroy(dynamicMaterial_);
    dynamicMaterial_ = {};
    if (meshRenderer_) meshRenderer_->SetSlotMaterial({});
    return;
  }
  if (material != baseMaterial_ || !dynamicMaterial_) {
    baseMaterial_ = material;
    RenderAssets::Destroy(dynamicMaterial_);
    dynamicMaterial_ = Material::CreateCopy(*material);
  } else {
    // Same base material: refreshing the existing copy keeps the references to it valid.
    dynamicMaterial_->CopyValuesFrom(*material);
  }
  // SetRenderQueue() writes to the material only on a change, so the stored queue has to be put on
  // the copy here.
  dynamicMaterial_->SetRenderQueue(renderQueue_);
  if (meshRenderer_) meshRenderer_->SetSlotMaterial(dynamicMaterial_);
}

void DrawCall::ClearGeometry() {
  vertices.clear();
  uvs.clear();
  colors.clear();
}

void DrawCall::AttachMeshRenderer() {
  meshRenderer_ = Find<MeshRenderer>();
  if (!meshRenderer_) meshRenderer_ = sceneObject().Attach<MeshRenderer>();
}

void DrawCall::OnWake() { AttachMeshRenderer(); }

void DrawCall::OnDestroy() {
  RenderAssets::Destroy(dynamicMaterial_);
  dynamicMaterial_ = {};
  EraseFrom(Active(), this);
  EraseFrom(Pool(), this);
}

Ref<DrawCall> DrawCall::Take(const std::string& name) {
  auto& pool = Pool();
  while (!pool.empty()) {
    Ref<DrawCall> dc = pool.back();
    pool.pop_back();
    if (!dc) continue;
    Active().push_back(dc);
    if (!name.empty()) dc->sceneObject().SetName(name);
    dc->sceneObject().Activate(true);
    if (!dc->mRendererEnable && dc->meshRenderer_) dc->meshRenderer_->SetEnabled(true);
    dc->mRendererEnable = true;
    dc->isNew_ = false;
    return dc;
  }
  Ref<SceneObject> object = SceneObject::Create(name);
  // The pool is static and outlives a scene, so its objects must too.
  object->KeepAcrossLoads();
  Ref<DrawCall> dc = object->Attach<DrawCall>();
  Active().push_back(dc);
  return dc;
}

void DrawCall::Release(const Ref<DrawCall>& ref) {
  Ref<DrawCall> dc = ref;  // the caller's handle may live in a list the release action changes
  if (!dc) return;
  // These never enter the pool, since the panel's callback makes them instead of Take().
  if (dc->onCreateDrawCall) {
    dc->panel_ = nullptr;
    Destroy(&dc->sceneObject());
    return;
  }
  dc->onRender = nullptr;
  dc->onRenderQueueChanged = nullptr;
  if (dc->onRenderQueueDes) {
    auto action = dc->onRenderQueueDes;  // the action may assign a new one while it runs
    action();
  }
  // The release action may have destroyed the draw call.
  if (!dc) return;
  dc->onRenderQueueDes = nullptr;
  dc->panel_ = nullptr;
  auto& active = Active();
  // Looked up only after the release action, which may change the list and invalidate an iterator.
  auto it = std::find(active.begin(), active.end(), dc);
  const bool wasActive = it != active.end();
  if (wasActive) active.erase(it);
  if (!Application::isPlaying()) {
    DestroyNow(&dc->sceneObject());
    return;
  }
  // A second release finds the draw call no longer active and stops here; pooling it twice would
  // let Take() hand it to two users.
  if (!wasActive) return;
  dc->sceneObject().Activate(false);
  Pool().push_back(dc);
  dc->isNew_ = true;
}

const std::vector<Ref<DrawCall>>& DrawCall::activeList() { return Active(); }
const std::vector<Ref<DrawCall>>& DrawCall::pool() { return Pool(); }

}  // namespace engine
