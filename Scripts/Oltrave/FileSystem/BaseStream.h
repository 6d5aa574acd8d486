#pragma once
// The contract of an asset stream: one source of assets, scenes, package handles, downloaders and
// versions behind the facade. Every operation has a working default, so a stream overrides only
// what its source supports. Typed gets are templates over virtual gets that take the engine type;
// a stream that overrides those brings the templates back with `using BaseStream::GetAsset;`.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Scripts/Oltrave/FileSystem/AsyncSceneLoader.h"
#include "Scripts/Oltrave/FileSystem/BundleAssets.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TextAsset.h"
#include "engine/kessa/AssetLoad.h"
#include "engine/routine/Routine.h"

namespace Vantor {

class AssetBundleFileInfo;
class AssetBundleListDwnloader;
class FileListDwnloader;

using AssetHandle = std::shared_ptr<kessa::AssetLoad>;

class BaseStream {
 public:
  virtual ~BaseStream() = default;

  BundleAssets* bundleAssets() const { return mBundleAssets.get(); }
  BundleAssets* GetAssetList() const { return mBundleAssets.get(); }

  virtual void Init(engine::SceneObject* rootObj);
  virtual void Update() {}
  virtual engine::Routine LoadFileSystem();
  virtual void UnloadALL() {}
  virtual void ClearMainAssetKeys() {}
  virtual bool IsHaveCatalog() { return false; }
  virtual std::shared_ptr<AsyncSceneLoader> LoadSceneAsync(std::string key);
  virtual void LoadSceneSync(std::string key) { (void)key; }
  virtual engine::Ref<engine::Asset> GetAsset(std::string key, const engine::Type& type);
  virtual engine::Task<engine::Ref<engine::Asset>> GetAssetAsync(std::string key, const engine::Type& type);
  virtual engine::Ref<engine::TextAsset> GetLuaAsset(std::string key);
  virtual bool CheckAddressValid(std::string key);
  virtual AssetHandle LoadAssetSync(std::string key);
  virtual AssetHandle LoadAssetAsync(std::string key);
  virtual AssetHandle LoadAssetSync(std::string key, const engine::Type& type);
  virtual AssetHandle LoadAssetAsync(std::string key, const engine::Type& type);
  virtual engine::Task<bool> IsAssetExistsAsync(std::string key);
  virtual AssetBundleFileInfo* GetAssetBundleFileInfo(std::string key);
  virtual void Preload(std::string key) { (void)key; }
  virtual engine::RoutineHandle GetAssetListCoroutine() { return {}; }
  virtual void LevelStartReleaseUnused() {}
  virtual void ReleaseUnused() {}
  virtual void RemoveMainAsset(std::string key) { (void)key; }
  virtual void AddMainAssetKey(std::string key) { (void)key; }
  virtual void AddGlobalAssetKey(std::string key) { (void)key; }
  virtual std::string GetSpecialStreamName(std::string key) { return key; }
  virtual void LoadBundleAssets() {}
  virtual engine::Routine CoStartBackgroundLoading(std::function<void(AssetBundleListDwnloader&)> collectNextRoomFish);
  virtual std::shared_ptr<FileListDwnloader> GetStartDwnloader();
  virtual std::shared_ptr<FileListDwnloader> GetDwnloader();
  virtual std::shared_ptr<FileListDwnloader> GetABDwnloader(std::string groupName);
  // Null in the base (no network check).
  virtual std::optional<std::string> GetNetCheckUrl() { return std::nullopt; }
  virtual engine::RoutineHandle GetCSharpInitCoroutine() { return {}; }
  virtual engine::RoutineHandle GetSoundInitCoroutine() { return {}; }
  virtual std::string GetAllVersion() { return ""; }

  template <class T>
  engine::Ref<T> GetAsset(std::string key) {
    return engine::RefCast<T>(GetAsset(std::move(key), T::StaticType()));
  }
  template <class T>
  engine::Task<engine::Ref<T>> GetAssetAsync(std::string key) {
    engine::Ref<engine::Asset> asset = co_await GetAssetAsync(std::move(key), T::StaticType());
    co_return engine::RefCast<T>(asset);
  }
  template <class T>
  AssetHandle LoadAssetSync(std::string key) {
    return LoadAssetSync(std::move(key), T::StaticType());
  }
  template <class T>
  AssetHandle LoadAssetAsync(std::string key) {
    return LoadAssetAsync(std::move(key), T::StaticType());
  }

  // Removes one final "/" in place.
  static void CheckStreamName(std::string& streamName);

 protected:
  // The bundle name of the key's row, or "" without a row or an index.
  std::string ToFullPath(const std::string& key) const;

  std::unique_ptr<BundleAssets> mBundleAssets;
};

}  // namespace Vantor
