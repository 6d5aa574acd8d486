#pragma once
// The loads of one package. A load finds its location in the manifest, takes the bundle with every
// bundle it depends on from the disk (cache or shipped folder) into the open-bundle table, and
// reads the asset, scene or raw file. A synchronous load fails at once when a bundle is missing; an
// asynchronous one downloads the missing bundles first and completes in a later frame, higher
// priorities first.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/kessa/AssetLoad.h"
#include "engine/kessa/ManifestAsset.h"
#include "engine/kessa/PackageSceneLoad.h"
#include "engine/kessa/RawFileLoad.h"

namespace kessa {

class DownloadJob;
class Package;

class PackageLoader {
 public:
  explicit PackageLoader(Package& package) : package_(package) {}
  ~PackageLoader();

  std::shared_ptr<AssetLoad> OpenAsset(const std::string& location, const engine::Type& type, bool async,
                                       int priority);
  std::shared_ptr<PackageSceneLoad> OpenScene(const std::string& location, int priority);
  std::shared_ptr<RawFileLoad> OpenRawFile(const std::string& location, bool async, int priority);

  void Update();
  // Fails every pending load with the reason (the package unloads everything or goes away).
  void FailPending(const std::string& why);
  size_t pendingCount() const { return pending_.size(); }

 private:
  enum class Kind { Asset, Scene, Raw };
  struct Pending {
    std::shared_ptr<LoadHandle> handle;
    Kind kind;
    int priority;
    uint64_t order;
    std::vector<size_t> bundles;  // the closure, the main bundle last
    std::shared_ptr<DownloadJob> download;
    bool sceneStarted = false;
  };

  // The asset entry of location when it can be loaded as kind; else fails the handle.
  const ManifestAsset* Resolve(LoadHandle& handle, Kind kind);
  void Begin(std::shared_ptr<LoadHandle> handle, Kind kind, bool async, int priority);
  // Takes the bundles into the table for the handle; false (handle failed) when one is missing or
  // broken.
  bool Acquire(LoadHandle& handle, const std::vector<size_t>& bundles);
  void Complete(Pending& pending);
  void LoadAssetObject(AssetLoad& handle, const ManifestAsset& asset);
  void StartScene(Pending& pending);
  // True once the pending load has ended (done, failed or released).
  bool Advance(Pending& pending);
  bool AdvanceScene(Pending& pending);
  void Fail(LoadHandle& handle, std::string error, bool warning = false);

  Package& package_;
  std::vector<Pending> pending_;
  uint64_t nextOrder_ = 0;
  std::weak_ptr<PackageSceneLoad> currentScene_;
};

}  // namespace kessa
