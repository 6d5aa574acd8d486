#pragma once
// Counts, per asset key, the live scene objects made from that key's template; when the last one
// goes, the facade drops the key and the active stream releases its handles. It also runs the
// level's periodic release of unused package assets. One per level, under the level starter.
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "Scripts/Oltrave/Base/ClassObjectPool.h"
#include "Scripts/Oltrave/Base/SceneSingletonObject.h"
#include "engine/routine/Routine.h"

namespace Vantor {

class PrefabInstanceAssetHandle;

class AssetRefMgr : public SceneSingletonObject<AssetRefMgr> {
 public:
  // The live instances of one key. Shared with their markers, so a marker destroyed after the
  // manager (at the end of a level) still reports to a live record.
  class RefInfo {
   public:
    // Spelled out: the pool needs the class default-constructible before the manager is complete.
    RefInfo() : zeroRefTime(0) {}

    std::string key;
    std::set<PrefabInstanceAssetHandle*> instancies;
    float zeroRefTime;

    // Forgets instance; when it was the last one, the facade drops the key.
    void RemoveInstance(PrefabInstanceAssetHandle* instance);
  };

  // Counts instance as made from key's template (once, however often it is added).
  void AddInstance(engine::SceneObject* instance, const std::string& key);
  void IncReleaseAssetCount() { ++mReleaseAssetCount; }

  int releaseAssetCount() const { return mReleaseAssetCount; }
  // The record of key, or null when the key was never counted.
  const RefInfo* FindRefInfo(const std::string& key) const;

 protected:
  void OnStart() override;

 private:
  engine::Routine CoReleaseUnused();

  ClassObjectPool<RefInfo> mClassPoolForRefInfo;
  std::unordered_map<std::string, std::shared_ptr<RefInfo>> mAssetKeyToRefInfoDic;
  int mReleaseAssetCount = 0;
};

}  // namespace Vantor
