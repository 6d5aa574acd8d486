#pragma once
// The active asset stream over the asset-package manager and its four packages: "DefaultPackage"
// (assets, text assets and scenes), "CSharpPackage" (the code package), "SoundPackage" and
// "VideoPackage". Its start-up routine initialises the manager once, creates, sets up and updates the
// four packages side by side; its request side loads assets from the default package and records the
// handles per key, with the main and global key sets that decide what a level change releases; it
// loads scenes from the default package and downloads that package in the background.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Scripts/Oltrave/FileSystem/BaseStream.h"
#include "Scripts/Oltrave/FileSystem/Kessa/AsyncKessaSceneLoader.h"
#include "engine/kessa/Logger.h"
#include "engine/kessa/Package.h"
#include "engine/routine/Routine.h"

namespace Vantor {

class KessaStream : public BaseStream {
 public:
  using BaseStream::GetAsset;
  using BaseStream::GetAssetAsync;
  using BaseStream::LoadAssetAsync;
  using BaseStream::LoadAssetSync;

  static constexpr const char* DEFAULT_PACKAGE_NAME = "DefaultPackage";
  static constexpr const char* CSHARP_PACKAGE_NAME = "CSharpPackage";
  static constexpr const char* SOUND_PACKAGE_NAME = "SoundPackage";
  static constexpr const char* VIDEO_PACKAGE_NAME = "VideoPackage";

  // The manager's logger: information lines are dropped, problems go to the engine log.
  class KessaLogger : public kessa::Logger {
   public:
    void Log(std::string_view message) override;
    void Warning(std::string_view message) override;
    void Error(std::string_view message) override;
    void Exception(const std::exception& exception) override;
  };

  // The handles loaded under one asset key.
  class HandleInfo {
   public:
    std::vector<AssetHandle> handleList;
    std::map<const kessa::AssetLoad*, float> handleTimeDic;
    void AddHandle(AssetHandle handle);
  };

  explicit KessaStream(bool isEditorSimulate);

  const std::shared_ptr<kessa::Package>& defaultPackage() const { return mDefaultPackage; }
  // Where the stream keeps its default package: the download wait objects read it at use (it is
  // set only by the default package's set-up) and may outlive the stream.
  std::shared_ptr<const std::shared_ptr<kessa::Package>> defaultPackageSlot() const { return mDefaultPackageSlot; }

  engine::Routine LoadFileSystem() override;
  void UnloadALL() override;
  void ClearMainAssetKeys() override;
  bool IsHaveCatalog() override { return true; }
  std::shared_ptr<AsyncSceneLoader> LoadSceneAsync(std::string key) override;
  engine::Ref<engine::Asset> GetAsset(std::string key, const engine::Type& type) override;
  engine::Task<engine::Ref<engine::Asset>> GetAssetAsync(std::string key, const engine::Type& type) override;
  engine::Ref<engine::TextAsset> GetLuaAsset(std::string key) override;
  bool CheckAddressValid(std::string key) override;
  AssetHandle LoadAssetSync(std::string key) override;
  AssetHandle LoadAssetAsync(std::string key) override;
  AssetHandle LoadAssetSync(std::string key, const engine::Type& type) override;
  AssetHandle LoadAssetAsync(std::string key, const engine::Type& type) override;
  void LevelStartReleaseUnused() override;
  void ReleaseUnused() override;
  void RemoveMainAsset(std::string key) override;
  void AddMainAssetKey(std::string key) override;
  void AddGlobalAssetKey(std::string key) override;
  // Downloads whatever the default package misses; the argument is for the catalog stream only.
  engine::Routine CoStartBackgroundLoading(std::function<void(AssetBundleListDwnloader&)> collectNextRoomFish) override;
  // New on every call and the caller's: everything the default package misses, or an empty
  // download that keys and preload lists fill.
  std::shared_ptr<FileListDwnloader> GetStartDwnloader() override;
  std::shared_ptr<FileListDwnloader> GetDwnloader() override;
  std::optional<std::string> GetNetCheckUrl() override;
  engine::RoutineHandle GetCSharpInitCoroutine() override { return mCSharpInitCoroutine; }
  engine::RoutineHandle GetSoundInitCoroutine() override { return mSoundInitCoroutine; }
  std::string GetAllVersion() override;

  // Read-only views for diagnostics and tests.
  const std::unordered_map<std::string, HandleInfo>& loadedAssetHandles() const { return mLoadedAssetHandleDic; }
  const std::unordered_set<std::string>& mainAssetKeys() const { return mMainAssetKeys; }
  const std::unordered_set<std::string>& globalAssetKeys() const { return mGlobalAssetKey; }

 private:
  struct PackageTraits;
  static const PackageTraits& Traits(const std::string& name);

  // The set-up routines run on the root's host and may outlive the stream: none of them touches the
  // stream after its first suspension.
  engine::Routine InitPackageOuter(std::string name);
  engine::Routine InitPackageInner(std::string name);
  static engine::Routine UpdatePackageManifest(std::string name);
  static engine::Routine ShowLostAndWait();
  static engine::Routine PruneDefaultCache(std::vector<engine::RoutineHandle> setups,
                                           std::shared_ptr<kessa::Package> defaultPackage);
  engine::Ref<engine::Asset> GetAssetManaged(std::string key, const engine::Type& type);
  void AddHandle(const std::string& key, AssetHandle handle);
  // Static and given the package, so a scene load running on the root's host never reaches back
  // into a stream that may be gone before the load ends.
  static engine::Routine CoLoadScene(std::shared_ptr<AsyncKessaSceneLoader> sceneLoader, std::string key,
                                     std::shared_ptr<kessa::Package> package);
  std::string GetPackageVersion(const std::string& pkgName) const;
  void UnloadPackage(const std::string& pkgName);

  std::shared_ptr<std::shared_ptr<kessa::Package>> mDefaultPackageSlot =
      std::make_shared<std::shared_ptr<kessa::Package>>();
  std::shared_ptr<kessa::Package>& mDefaultPackage = *mDefaultPackageSlot;
  std::unordered_map<std::string, HandleInfo> mLoadedAssetHandleDic;
  // Keys of mLoadedAssetHandleDic in the order first loaded, and where each stands in that list, so
  // that forgetting a key costs the same however many are recorded.
  std::list<std::string> mLoadedOrder;
  std::unordered_map<std::string, std::list<std::string>::iterator> mLoadedOrderAt;
  std::unordered_set<std::string> mGlobalAssetKey;
  std::unordered_set<std::string> mMainAssetKeys;
  bool mIsEditorSimulate;
  int mVerifyAsset = -1;
  engine::RoutineHandle mDefaultInitCoroutine;
  engine::RoutineHandle mCSharpInitCoroutine;
  engine::RoutineHandle mSoundInitCoroutine;
  engine::RoutineHandle mVideoInitCoroutine;
};

}  // namespace Vantor
