#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetRefMgr.h"

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/PrefabInstanceAssetHandle.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/io/Log.h"

namespace Vantor {

// The live instances only: this runs while a level is torn down, where a Get would build new ones.
void AssetRefMgr::RefInfo::RemoveInstance(PrefabInstanceAssetHandle* instance) {
  if (instancies.erase(instance) == 0) return;  // not one of ours: nothing to drop
  if (!instancies.empty()) return;
  if (AssetRefMgr* manager = AssetRefMgr::instance.get()) manager->IncReleaseAssetCount();
  if (StreamMgr* facade = StreamMgr::instance.get()) facade->RemoveMainAsset(key);
}

void AssetRefMgr::AddInstance(engine::SceneObject* instance, const std::string& key) {
  if (!instance || !instance->IsAlive()) {
    engine::Log::Warning("AssetRefMgr AddInstance: no instance to count for " + engine::LogSafe(key));
    return;
  }
  engine::Ref<PrefabInstanceAssetHandle> marker = instance->Find<PrefabInstanceAssetHandle>();
  if (!marker) marker = instance->Attach<PrefabInstanceAssetHandle>();
  std::shared_ptr<RefInfo>& info = mAssetKeyToRefInfoDic[key];
  if (!info) {
    info = mClassPoolForRefInfo.New();
    info->instancies.clear();
    info->key = key;
  }
  // A marker counts in one record only: linked to another key, it first leaves the old one.
  if (marker->refInfo && marker->refInfo != info) marker->Leave();
  info->instancies.insert(marker.get());
  marker->refInfo = info;
}

const AssetRefMgr::RefInfo* AssetRefMgr::FindRefInfo(const std::string& key) const {
  auto it = mAssetKeyToRefInfoDic.find(key);
  return it == mAssetKeyToRefInfoDic.end() ? nullptr : it->second.get();
}

void AssetRefMgr::OnStart() { StartRoutine(CoReleaseUnused()); }

// The switch and the period are read before every wait, so the logic module can change them live.
engine::Routine AssetRefMgr::CoReleaseUnused() {
  co_await engine::wait::NextFrame();
  while (FileSystemSetting::enableAssetRelease) {
    co_await engine::wait::Seconds(FileSystemSetting::callReleaseUnusedTime);
    StreamMgr* facade = StreamMgr::instance.get();
    if (!facade) continue;
    facade->ReleaseUnused();
    engine::Log::Info("[System]ReleaseUnused");
  }
}

}  // namespace Vantor
