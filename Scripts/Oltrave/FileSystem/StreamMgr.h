#pragma once
// The global asset facade: every asset get by key of the launcher and the logic module goes through
// it. It owns the active stream (the package stream) and the built-in fallback stream, caches what it
// loaded by key (failures included), remembers the key of each template it handed out, gives out
// asset task ids and starts the background load once. Everything else forwards to the active stream.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Scripts/Oltrave/Base/GlobalSingletonObject.h"
#include "Scripts/Oltrave/FileSystem/BaseStream.h"
#include "Scripts/Oltrave/FileSystem/ResourcesStream.h"
#include "engine/core/Template.h"

namespace Vantor {

class AssetRecordList;

class StreamMgr : public GlobalSingletonObject<StreamMgr> {
 public:
  std::string lastSpecialName;
  std::shared_ptr<AssetRecordList> assetRecorder;
  std::shared_ptr<AssetRecordList> localRecorder;
  static inline std::shared_ptr<AssetRecordList> globalAssetRecorder;
  static inline std::shared_ptr<AssetRecordList> syncRecorder;
  static inline const std::string KEY_AB_ENABLE = "KEY_AB_ENABLE";

  void Init() override;

  // Cached synchronous get with the built-in fallback; logs "GetAsset failed:" on a failure.
  template <class T>
  engine::Ref<T> GetAsset(std::string_view assetKey) {
    return Lookup<T>(assetKey, true);
  }
  // The same without the failure line.
  template <class T>
  engine::Ref<T> TryGetAsset(std::string_view assetKey) {
    return Lookup<T>(assetKey, false);
  }
  // Cached asynchronous get through the active stream only.
  template <class T>
  engine::Task<engine::Ref<T>> GetAssetAsync(std::string assetKey) {
    engine::Ref<engine::Asset> asset = co_await GetCachedAsync(std::move(assetKey), T::StaticType());
    co_return Cast<T>(asset);
  }

  // The key under which the template came from the active stream through the gets above.
  std::optional<std::string> GetPrefabKey(const engine::Object* prefab) const;
  void RemoveMainAsset(const std::string& key);
  void ClearMainAssetKeys();
  void LoadBundleAssets();
  void StartAssetBackgroundLoad(std::function<void(AssetBundleListDwnloader&)> collectNextRoomFish);
  int GetNextAssetTaskId();
  void RemoveAssetTaskId(int id);
  bool IsAssetTaskIdExists(int id) const;

  // Forwarded to the active stream.
  engine::Routine LoadFileSystem();
  bool IsHaveCatalog();
  std::shared_ptr<AsyncSceneLoader> LoadSceneAsync(const std::string& key);
  void LoadSceneSync(const std::string& key);
  engine::Ref<engine::TextAsset> GetLuaAsset(const std::string& key);
  bool CheckAddressValid(const std::string& key);
  AssetHandle LoadAssetSync(const std::string& key);
  virtual AssetHandle LoadAssetAsync(const std::string& key);
  template <class T>
  AssetHandle LoadAssetSync(const std::string& key) {
    return mStream ? mStream->LoadAssetSync(key, T::StaticType()) : nullptr;
  }
  template <class T>
  AssetHandle LoadAssetAsync(const std::string& key) {
    return LoadAssetAsync(key, T::StaticType());
  }
  virtual AssetHandle LoadAssetAsync(const std::string& key, const engine::Type& type);
  engine::Task<bool> IsAssetExistsAsync(const std::string& key);
  AssetBundleFileInfo* GetAssetBundleFileInfo(const std::string& key);
  void LevelStartReleaseUnused();
  void ReleaseUnused();
  void AddMainAsset(const std::string& key);
  void AddGlobalAsset(const std::string& key);
  std::shared_ptr<FileListDwnloader> GetStartDwnloader();
  std::shared_ptr<FileListDwnloader> GetDwnloader();
  std::shared_ptr<FileListDwnloader> GetABDwnloader(const std::string& groupName);
  std::string GetAllVersion();
  std::optional<std::string> GetNetCheckUrl();
  engine::RoutineHandle GetCSharpInitCoroutine();
  engine::RoutineHandle GetSoundInitCoroutine();

  BaseStream* activeStream() const { return mStream.get(); }
  size_t cachedCount() const { return mCachedAssetList.size(); }

 protected:
  void OnWake() override;
  void OnDestroy() override;
  void InitKessa();
  // Makes a new catalog-backed stream the active stream in place of the package stream.
  void InitMyAsset();
  // Installs another active stream (a subclass's own).
  void InstallStream(std::unique_ptr<BaseStream> stream) { mStream = std::move(stream); }

 private:
  // A cached asset, or a cached failure (asset unset, failure true).
  struct Cached {
    engine::Ref<engine::Asset> asset;
    bool failure = false;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  template <class T>
  static engine::Ref<T> Cast(engine::Asset* raw) {
    if (!raw || !raw->GetType().Is(T::StaticType())) return {};
    return engine::Ref<T>(static_cast<T*>(raw));
  }
  template <class T>
  static engine::Ref<T> Cast(const engine::Ref<engine::Asset>& asset) {
    return Cast<T>(asset.get());
  }
  // A hit is answered here, inline; a miss, a cached failure or an unloaded asset goes to GetCached.
  template <class T>
  engine::Ref<T> Lookup(std::string_view key, bool logFailure) {
    auto it = mCachedAssetList.find(key);
    if (it != mCachedAssetList.end() && !it->second.failure)
      if (engine::Asset* asset = it->second.asset.get()) return Cast<T>(asset);
    return Cast<T>(GetCached(key, T::StaticType(), logFailure));
  }
  // The live asset of the key (the cache keeps it referenced), or null.
  engine::Asset* GetCached(std::string_view key, const engine::Type& type, bool logFailure);
  engine::Task<engine::Ref<engine::Asset>> GetCachedAsync(std::string key, const engine::Type& type);
  void Remember(const std::string& key, const engine::Ref<engine::Asset>& asset, bool fromActive);

  std::unique_ptr<BaseStream> mStream;
  ResourcesStream mResourcesStream;
  std::unordered_map<std::string, Cached, KeyHash, std::equal_to<>> mCachedAssetList;
  std::unordered_map<const engine::LifeToken*, std::pair<engine::LifeHandle, std::string>>
      mCachedPrefabToKeyDic;
  int mAssetTaskId = 0;
  std::set<int> mAssetTaskIdSet;
  engine::RoutineHandle mAssetBackgroundLoad;
  bool mBackgroundLoadStarted = false;
};

}  // namespace Vantor
