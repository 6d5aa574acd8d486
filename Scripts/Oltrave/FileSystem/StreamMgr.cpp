/*
 * Answers asset gets by key from one cache, then from the active stream and, for synchronous gets,
 * from the built-in resources. Both kinds of get share the cache, so a failure recorded by a
 * synchronous get also answers later asynchronous ones. OnWake installs the package stream, and
 * Init has an effect only once a stream is there. Without a stream the forwarders answer with
 * null, false, an empty value or nothing.
 */
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"

#include "Scripts/Oltrave/FileSystem/AssetBundleStream.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/Kessa/KessaStream.h"
#include "engine/io/Log.h"

namespace Vantor {

void StreamMgr::OnWake() {
  GlobalSingletonObject<StreamMgr>::OnWake();
  InitKessa();
}

void StreamMgr::OnDestroy() {
  GlobalSingletonObject<StreamMgr>::OnDestroy();
  if (mStream) mStream->UnloadALL();
}

void StreamMgr::InitKessa() { mStream = std::make_unique<KessaStream>(false); }

void StreamMgr::InitMyAsset() { mStream = std::make_unique<AssetBundleStream>(); }

void StreamMgr::Init() {
  if (mStream) mStream->Init(&sceneObject());
}

// An asset of another type than the one asked for gives null without a new load, and its cache
// entry stays: a key cached as a template but asked for as a text asset returns null here.
engine::Asset* StreamMgr::GetCached(std::string_view key, const engine::Type& type, bool logFailure) {
  if (auto it = mCachedAssetList.find(key); it != mCachedAssetList.end()) {
    // This answer writes no log line, so the error appears at most once, from the get that
    // recorded the failure. The key keeps failing until its entry is removed or replaced.
    if (it->second.failure) return nullptr;
    // A cached asset that has been unloaded since counts as a miss and is loaded again.
    if (engine::Asset* asset = it->second.asset.get()) return asset->GetType().Is(type) ? asset : nullptr;
  }
  // The copy is made only after the cache has missed. The hit path searches with the string_view
  // itself, which the transparent hash allows, and so builds no string.
  const std::string owned(key);
  if (mStream) {
    engine::Ref<engine::Asset> asset = mStream->GetAsset(owned, type);
    if (asset) {
      Remember(owned, asset, true);
      return asset.get();
    }
  }
  engine::Ref<engine::Asset> builtin = mResourcesStream.GetAsset(owned, type);
  if (builtin) {
    // Passing false keeps built-in templates out of the reverse map, so GetPrefabKey finds no key
    // for them.
    Remember(owned, builtin, false);
    return builtin.get();
  }
  // Also overwrites the entry of an asset that was unloaded and could not be loaded again.
  mCachedAssetList.insert_or_assign(owned, Cached{{}, true});
  if (logFailure) engine::Log::Error("GetAsset failed:" + engine::LogSafe(owned));
  return nullptr;
}

// The key is taken by value so that the coroutine owns it across the wait; Remember still needs it
// afterwards. The type is only a reference and has to outlive the load.
engine::Task<engine::Ref<engine::Asset>> StreamMgr::GetCachedAsync(std::string key, const engine::Type& type) {
  if (auto it = mCachedAssetList.find(key); it != mCachedAssetList.end()) {
    if (it->second.failure) co_return engine::Ref<engine::Asset>();
    if (engine::Asset* asset = it->second.asset.get())
      co_return asset->GetType().Is(type) ? it->second.asset : engine::Ref<engine::Asset>();
  }
  if (!mStream) co_return engine::Ref<engine::Asset>();
  // Tested after the wait, because this object may be gone by the time the load finishes. The
  // asset is then still returned, but the cache members are not touched.
  engine::Ref<StreamMgr> self(this);
  engine::Ref<engine::Asset> asset = co_await mStream->GetAssetAsync(key, type);
  // Only a live result is cached: a null from the asynchronous path must not make the key fail for
  // every later get.
  if (self && asset) Remember(key, asset, true);
  co_return asset;
}

// Writes the key-to-asset entry for each asset, and the reverse entry only for a template from the
// active stream. The asset must not be null, since its type is read here.
void StreamMgr::Remember(const std::string& key, const engine::Ref<engine::Asset>& asset, bool fromActive) {
  mCachedAssetList.insert_or_assign(key, Cached{asset, false});
  if (!fromActive || !asset->GetType().Is(engine::Template::StaticType())) return;
  const auto& life = asset->life();
  // One template has one reverse entry: remembered under key A and later under key B, it is
  // reported by GetPrefabKey as B.
  mCachedPrefabToKeyDic.insert_or_assign(life.get(), std::make_pair(life, key));
}

std::optional<std::string> StreamMgr::GetPrefabKey(const engine::Object* prefab) const {
  // A destroyed template may still have its entry in the map, so liveness is checked before the
  // lookup.
  if (!prefab || !prefab->IsAlive()) return std::nullopt;
  auto it = mCachedPrefabToKeyDic.find(prefab->life().get());
  if (it == mCachedPrefabToKeyDic.end()) return std::nullopt;
  return it->second.second;
}

void StreamMgr::RemoveMainAsset(const std::string& key) {
  if (auto it = mCachedAssetList.find(key); it != mCachedAssetList.end()) {
    // The reverse entry goes first, because its token is reached through the cached asset, which
    // the next erase drops.
    if (engine::Asset* asset = it->second.asset.get()) mCachedPrefabToKeyDic.erase(asset->life().get());
    mCachedAssetList.erase(it);
  }
  if (mStream) mStream->RemoveMainAsset(key);
}

void StreamMgr::ClearMainAssetKeys() {
  if (mStream) mStream->ClearMainAssetKeys();
  mCachedAssetList.clear();
  mCachedPrefabToKeyDic.clear();
}

void StreamMgr::LoadBundleAssets() {
  if (mStream) mStream->LoadBundleAssets();
  mResourcesStream.LoadBundleAssets();
}

void StreamMgr::StartAssetBackgroundLoad(std::function<void(AssetBundleListDwnloader&)> collectNextRoomFish) {
  // The flag is set only after every condition holds, so a call made before the catalog is there
  // changes nothing and can be repeated later.
  if (!FileSystemSetting::assetBackgroundLoad || mBackgroundLoadStarted || !mStream || !mStream->IsHaveCatalog())
    return;
  mBackgroundLoadStarted = true;
  mAssetBackgroundLoad = StartRoutine(mStream->CoStartBackgroundLoading(std::move(collectNextRoomFish)));
}

int StreamMgr::GetNextAssetTaskId() {
  // Ids count up from 1, so the first two calls give 1 and 2. Removing an id does not make it
  // available again.
  mAssetTaskIdSet.insert(++mAssetTaskId);
  return mAssetTaskId;
}

void StreamMgr::RemoveAssetTaskId(int id) { mAssetTaskIdSet.erase(id); }
bool StreamMgr::IsAssetTaskIdExists(int id) const { return mAssetTaskIdSet.count(id) > 0; }

// ---- forwarders ----

namespace {
// Gives LoadFileSystem a real routine to return when there is no stream; it ends after one frame.
engine::Routine NoFileSystem() { co_await engine::wait::NextFrame(); }
}  // namespace

engine::Routine StreamMgr::LoadFileSystem() { return mStream ? mStream->LoadFileSystem() : NoFileSystem(); }
bool StreamMgr::IsHaveCatalog() { return mStream && mStream->IsHaveCatalog(); }
std::shared_ptr<AsyncSceneLoader> StreamMgr::LoadSceneAsync(const std::string& key) {
  return mStream ? mStream->LoadSceneAsync(key) : nullptr;
}
void StreamMgr::LoadSceneSync(const std::string& key) {
  if (mStream) mStream->LoadSceneSync(key);
}
engine::Ref<engine::TextAsset> StreamMgr::GetLuaAsset(const std::string& key) {
  return mStream ? mStream->GetLuaAsset(key) : nullptr;
}
bool StreamMgr::CheckAddressValid(const std::string& key) { return mStream && mStream->CheckAddressValid(key); }
AssetHandle StreamMgr::LoadAssetSync(const std::string& key) { return mStream ? mStream->LoadAssetSync(key) : nullptr; }
AssetHandle StreamMgr::LoadAssetAsync(const std::string& key) { return mStream ? mStream->LoadAssetAsync(key) : nullptr; }
AssetHandle StreamMgr::LoadAssetAsync(const std::string& key, const engine::Type& type) {
  return mStream ? mStream->LoadAssetAsync(key, type) : nullptr;
}
engine::Task<bool> StreamMgr::IsAssetExistsAsync(const std::string& key) {
  // Without a stream the caller still gets a task it can await, one that already holds false.
  return mStream ? mStream->IsAssetExistsAsync(key) : engine::Task<bool>::FromResult(false);
}
AssetBundleFileInfo* StreamMgr::GetAssetBundleFileInfo(const std::string& key) {
  return mStream ? mStream->GetAssetBundleFileInfo(key) : nullptr;
}
void StreamMgr::LevelStartReleaseUnused() {
  if (mStream) mStream->LevelStartReleaseUnused();
}
void StreamMgr::ReleaseUnused() {
  if (mStream) mStream->ReleaseUnused();
}
void StreamMgr::AddMainAsset(const std::string& key) {
  if (mStream) mStream->AddMainAssetKey(key);
}
void StreamMgr::AddGlobalAsset(const std::string& key) {
  if (mStream) mStream->AddGlobalAssetKey(key);
}
std::shared_ptr<FileListDwnloader> StreamMgr::GetStartDwnloader() { return mStream ? mStream->GetStartDwnloader() : nullptr; }
std::shared_ptr<FileListDwnloader> StreamMgr::GetDwnloader() { return mStream ? mStream->GetDwnloader() : nullptr; }
std::shared_ptr<FileListDwnloader> StreamMgr::GetABDwnloader(const std::string& groupName) {
  return mStream ? mStream->GetABDwnloader(groupName) : nullptr;
}
std::string StreamMgr::GetAllVersion() { return mStream ? mStream->GetAllVersion() : ""; }
std::optional<std::string> StreamMgr::GetNetCheckUrl() { return mStream ? mStream->GetNetCheckUrl() : std::nullopt; }
engine::RoutineHandle StreamMgr::GetCSharpInitCoroutine() { return mStream ? mStream->GetCSharpInitCoroutine() : engine::RoutineHandle(); }
engine::RoutineHandle StreamMgr::GetSoundInitCoroutine() { return mStream ? mStream->GetSoundInitCoroutine() : engine::RoutineHandle(); }

}  // namespace Vantor
