#pragma once
// The catalog-backed asset stream: assets come from engine bundle files listed in the bundle
// catalog, downloaded into the cache and opened by the bundle records. An asset key maps to its
// bundle and its name inside it through the asset index "bundle_assets_binary" of the bundle
// "Bundles.assetbundle". It loads scenes from scene bundles, hands out bundle list downloaders and
// downloads whole categories of bundles in the background, chosen by the current level.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleListDwnloader.h"
#include "Scripts/Oltrave/FileSystem/AsyncBundleSceneLoader.h"
#include "Scripts/Oltrave/FileSystem/BaseStream.h"

namespace Vantor {

class AssetBundleStream : public BaseStream {
 public:
  using BaseStream::GetAsset;
  using BaseStream::GetAssetAsync;

  static constexpr const char* EXT = ".assetbundle";
  static constexpr int kYieldEvery = 50;

  // Made on first use, kept for the stream's life.
  AssetBundleCatalogMgr* catalogMgr();

  engine::Routine LoadFileSystem() override;
  void UnloadALL() override;
  void ClearMainAssetKeys() override;
  bool IsHaveCatalog() override { return true; }
  std::shared_ptr<AsyncSceneLoader> LoadSceneAsync(std::string key) override;
  engine::Ref<engine::Asset> GetAsset(std::string key, const engine::Type& type) override;
  engine::Task<engine::Ref<engine::Asset>> GetAssetAsync(std::string key, const engine::Type& type) override;
  engine::Ref<engine::TextAsset> GetLuaAsset(std::string key) override;
  engine::Task<bool> IsAssetExistsAsync(std::string key) override;
  AssetBundleFileInfo* GetAssetBundleFileInfo(std::string key) override;
  void LevelStartReleaseUnused() override;
  void ReleaseUnused() override;
  void RemoveMainAsset(std::string key) override;
  void AddMainAssetKey(std::string key) override;
  void AddGlobalAssetKey(std::string key) override;
  std::string GetSpecialStreamName(std::string key) override { return GetIconStreamName(key); }
  void LoadBundleAssets() override;
  engine::Routine CoStartBackgroundLoading(std::function<void(AssetBundleListDwnloader&)> collectNextRoomFish) override;
  std::shared_ptr<FileListDwnloader> GetStartDwnloader() override;
  std::shared_ptr<FileListDwnloader> GetDwnloader() override;
  std::shared_ptr<FileListDwnloader> GetABDwnloader(std::string groupName) override;
  std::optional<std::string> GetNetCheckUrl() override;

  static std::string Path(const std::string& streamName);
  static std::string GetIconStreamName(const std::string& key);
  void _LoadSceneAsync(std::shared_ptr<AsyncBundleSceneLoader> sceneLoader, std::string key);

  const std::shared_ptr<AssetBundleListDwnloader>& backgroundDwnloader() const { return mBackgroundDwnloader; }

 private:
  // The catalog file name of the key's bundle, or "" without a row.
  std::string CatalogNameOf(const std::string& key) const;
  engine::Ref<engine::Asset> GetAssetManaged(const std::string& key, const engine::Type& type, bool addToMainAsset);
  // The routines and tasks below outlive waits that this stream may not outlive (the facade can
  // replace it, a second catalog load can move the catalog's rows): they keep the catalog weakly
  // and find what they need again after each wait.
  static engine::Routine CoAddBackgroundLoadingAb(std::weak_ptr<AssetBundleCatalogMgr> catalog, int type,
                                                  std::shared_ptr<AssetBundleListDwnloader> downloader);
  static engine::Routine CoLoadScene(std::shared_ptr<AsyncBundleSceneLoader> sceneLoader, std::string key,
                                     std::shared_ptr<AssetBundleFileInfo> info);
  static engine::Task<engine::Ref<engine::Asset>> LoadAsync(engine::Task<AssetBundleFileInfo*> open,
                                                            std::weak_ptr<AssetBundleCatalogMgr> catalog,
                                                            std::string name, const engine::Type* type);
  std::weak_ptr<AssetBundleCatalogMgr> catalogLife();

  std::shared_ptr<AssetBundleCatalogMgr> mCatalogMgr;  // shared only to be watched weakly
  std::shared_ptr<AssetBundleListDwnloader> mBackgroundDwnloader;
  std::map<std::string, std::shared_ptr<AssetBundleListDwnloader>> mABDownloader;
};

}  // namespace Vantor
