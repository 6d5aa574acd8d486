/*
 * Builds the effect and bone pairs at start and moves the effects afterwards. OnStart stores one
 * FollowTemp entry per pair, at the pair's own index, and OnUpdate reads those entries back to
 * copy poses. With bMove the entry is the effect itself, already hung on its bone, so the frame
 * update has nothing to do.
 */
#include "effects/scene/QV_FishEffFollowManager.h"

#include <algorithm>

#include "effects/scene/FollowProxy.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/io/Log.h"

using namespace engine;

void QV_FishEffFollowManager::OnStart() {
  if (FollowTrans.size() != FollowRoots.size()) Log::Info("跟随特效与骨骼数量不匹配");
  // The shorter list decides: three effects and two bones give two pairs, and the third effect
  // follows nothing.
  FollowCount = static_cast<int>(std::min(FollowTrans.size(), FollowRoots.size()));
  for (int i = 0; i < FollowCount; ++i) {
    Ref<Transform> effect = FollowTrans[i];
    Ref<Transform> bone = FollowRoots[i];
    // An unset effect or bone keeps its place in the list, so later pairs keep their index.
    if (!effect || !bone) {
      FollowTemp.emplace_back();
      continue;
    }
    Ref<Transform> follower = effect;
    if (!bMove) follower = Ref<Transform>(&FollowProxy::Make(effect->sceneObject())->transform());
    FollowProxy::Hang(*follower, *bone, bKeepPosSame, bResRotation);
    FollowTemp.push_back(follower);
  }
}

void QV_FishEffFollowManager::OnUpdate() {
  if (bMove) return;
  // The clamp must come before the cast: a FollowCount of -1 would otherwise turn into a huge
  // size_t.
  const size_t count = std::min({static_cast<size_t>(std::max(FollowCount, 0)), FollowTrans.size(), FollowTemp.size()});
  for (size_t i = 0; i < count; ++i) {
    Transform* follower = FollowTemp[i].get();
    Transform* effect = FollowTrans[i].get();
    if (!follower || !effect) continue;
    FollowProxy::Copy(*follower, *effect);
  }
}

void QV_FishEffFollowManager::SetEffectsActive(bool active) {
  // Walks the whole list rather than FollowCount, so effects left without a bone are switched too.
  for (const Ref<Transform>& effect : FollowTrans)
    if (effect) effect->sceneObject().Activate(active);
}

static const bool registered = [] {
  ComponentRegistry::Register<QV_FishEffFollowManager>("QV_FishEffFollowManager")
      .Field("FollowRoots", &QV_FishEffFollowManager::FollowRoots)
      .Field("FollowTrans", &QV_FishEffFollowManager::FollowTrans)
      .Field("bMove", &QV_FishEffFollowManager::bMove)
      .Field("bKeepPosSame", &QV_FishEffFollowManager::bKeepPosSame)
      .Field("bResRotation", &QV_FishEffFollowManager::bResRotation)
      .Method("Hide", &QV_FishEffFollowManager::Hide)
      .Method("Show", &QV_FishEffFollowManager::Show);
  return true;
}();
