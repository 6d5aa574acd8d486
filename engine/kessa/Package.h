#pragma once
// A named package of content: its manifest of the active version, its cache, the bundles open for
// the handles it gave out, and its downloads. The manager creates and owns packages; game code
// keeps shared pointers, which stay safe after the package is removed (every operation then fails
// with an error). All of it runs on the main thread; the manager's frame update advances it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/kessa/AssetLoad.h"
#include "engine/kessa/CacheCheck.h"
#include "engine/kessa/CheckLevel.h"
#include "engine/kessa/Manifest.h"
#include "engine/kessa/Operation.h"
#include "engine/kessa/PackageCache.h"
#include "engine/kessa/PackageContent.h"
#include "engine/kessa/PackageSceneLoad.h"
#include "engine/kessa/RawFileLoad.h"
#include "engine/kessa/SetupOptions.h"

namespace kessa {

class BundleTable;
class DownloadJob;
class PackageLoader;
class VersionRequest;

class Package : public std::enable_shared_from_this<Package> {
 public:
  // Default settings of the downloads that asynchronous loads start for missing bundles.
  static constexpr int kLoadDownloadParallel = 4;
  static constexpr int kLoadDownloadRetries = 3;
  static constexpr int kLoadDownloadTimeout = 60;

  // Only the manager makes packages (the name has passed the name check).
  Package(std::string name, std::filesystem::path cacheRoot, std::filesystem::path shippedFolder);
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  const std::string& name() const { return name_; }
  // Set up (the set-up operation has ended) and not removed from the manager.
  bool isSetUp() const { return setUp_ && alive_; }
  bool isAlive() const { return alive_; }

  // Host play mode. Loads the saved active manifest when there is one, so an offline start runs
  // on the cache, and checks the cached files at the options' level.
  std::shared_ptr<Operation> Setup(SetupOptions options);
  // Asks the server for the latest version text; with timeSuffix the address ends in "?t=<ticks>"
  // so no cache on the way answers with an old one.
  std::shared_ptr<VersionRequest> FetchLatestVersion(bool timeSuffix, int timeoutSeconds);
  // Downloads the version's manifest and its digest, verifies and saves them, makes the version the
  // active one and loads its manifest. An empty or malformed version fails at once, unasked.
  std::shared_ptr<Operation> ActivateVersion(const std::string& version, int timeoutSeconds);
  // The version of the loaded manifest; empty while none is loaded.
  std::string activeVersion() const;
  // Deletes the cache files that the loaded manifest does not list (nothing while none is loaded).
  std::shared_ptr<Operation> PruneCache();

  bool HasLocation(std::string_view location) const;

  // A synchronous load fails at once, with an error text, when a bundle it needs is not on disk.
  std::shared_ptr<AssetLoad> OpenAsset(const std::string& location,
                                       const engine::Type& type = engine::Asset::StaticType());
  template <class T>
  std::shared_ptr<AssetLoad> OpenAsset(const std::string& location) {
    return OpenAsset(location, T::StaticType());
  }
  // An asynchronous load downloads the bundles it needs first; higher priorities load first.
  std::shared_ptr<AssetLoad> OpenAssetAsync(const std::string& location,
                                            const engine::Type& type = engine::Asset::StaticType(),
                                            int priority = 0);
  template <class T>
  std::shared_ptr<AssetLoad> OpenAssetAsync(const std::string& location, int priority = 0) {
    return OpenAssetAsync(location, T::StaticType(), priority);
  }
  // Loads a scene in single mode: when it is active, the package's previous scene handle is
  // released.
  std::shared_ptr<PackageSceneLoad> OpenScene(const std::string& location, int priority = 0);
  std::shared_ptr<RawFileLoad> OpenRawFile(const std::string& location);
  // A raw file's bytes are read when asked for: on disk, the asynchronous handle is ready at once;
  // otherwise it downloads the file first.
  std::shared_ptr<RawFileLoad> OpenRawFileAsync(const std::string& location, int priority = 0);

  // Closes the bundles that no handle holds.
  void FreeUnreferenced();
  // Closes every bundle: every handle of the package becomes invalid, pending loads fail.
  void UnloadEverything();

  // Downloads of the files that are neither cached nor shipped: all of the manifest's, those of
  // bundles with any of the tags, or those the locations need with their dependencies.
  std::shared_ptr<DownloadJob> DownloadMissing(int parallel, int retries, int timeoutSeconds);
  std::shared_ptr<DownloadJob> DownloadTags(const std::vector<std::string>& tags, int parallel,
                                            int retries, int timeoutSeconds);
  std::shared_ptr<DownloadJob> DownloadLocations(const std::vector<std::string>& locations,
                                                 int parallel, int retries, int timeoutSeconds);

  // What the package holds, for the game's diagnostics and for tests.
  const Manifest* manifest() const { return content_.manifest(); }
  const PackageCache& cache() const { return cache_; }
  CheckLevel checkLevel() const { return checkLevel_; }
  size_t openBundleCount() const;
  // Handles holding the named bundle of the manifest; 0 when it is not open.
  int BundleHolders(std::string_view bundleName) const;
  bool IsBundleOpen(std::string_view bundleName) const;

  // The manager's frame update.
  void Update();
  // Removal from the manager: unloads everything, stops the downloads, fails what is pending.
  void Shutdown();

 private:
  friend class PackageSetup;
  friend class VersionActivation;
  friend class DownloadJob;
  friend class PackageLoader;

  std::shared_ptr<DownloadJob> MakeJob(std::vector<size_t> bundles, int parallel, int retries,
                                       int timeoutSeconds);
  void StartJob(const std::shared_ptr<DownloadJob>& job);
  // A bundle key of the open-bundle table for a manifest bundle.
  std::string BundleKey(size_t bundle) const;
  // The cached files of the manifest's bundles to check at boot, but those in known.
  std::vector<CacheCheck::Entry> CheckEntries(const Manifest& manifest, const std::set<std::string>& known) const;
  std::string Quoted() const;

  std::string name_;
  std::filesystem::path shippedFolder_;
  bool alive_ = true;
  bool setUp_ = false;
  bool setupBegun_ = false;
  SetupOptions options_;
  CheckLevel checkLevel_ = CheckLevel::Middle;
  PackageCache cache_;
  PackageContent content_;
  std::shared_ptr<BundleTable> bundles_;
  std::unique_ptr<PackageLoader> loader_;
  std::vector<std::shared_ptr<DownloadJob>> runningJobs_;
  std::set<std::string> busyFiles_;  // cache names being downloaded by some job
};

}  // namespace kessa
