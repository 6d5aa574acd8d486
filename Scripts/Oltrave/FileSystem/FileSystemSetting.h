#pragma once
// Static settings of the asset system (wait times, release periods, background-load switches, the
// request time-out, folder names), its own content-server base with its override and hot-fix name,
// and the builders of the paths and addresses derived from them. The logic module may change any
// setting at run time; the asset system reads them at the moment of use.
#include <optional>
#include <string>
#include <vector>

namespace Vantor {

class FileSystemSetting {
 public:
  static inline bool enableUnloadUnusedAssets = false;
  static inline float abDownloadWaitTimeForSync = 120.0f;
  static inline float abDownloadWaitTimeForAsync = 600.0f;
  static inline bool showAssetDownloadLog = false;
  static inline bool assetBackgroundLoad = true;
  static inline bool assetBackgroundLoadForIOS = false;
  static inline bool assetBackgroundLoadRoom = true;
  static inline bool enableAssetRelease = true;
  static inline float callReleaseUnusedTime = 5.0f;
  static inline float callUnloadUnusedAssetsTime = 300.0f;
  static inline bool enableReleaseDepDep = false;
  // Seconds a failed background download pass waits before the next one.
  static inline float backgroundLoadRetryWait = 5.0f;
  // A package download whose average speed stays below this many bytes a second for this many
  // seconds times out and is retried (0 seconds: no minimum).
  static inline long downloadMinBytesPerSecond = 1024;
  static inline int downloadMinSpeedSeconds = 30;
  // Null until the file preference "HotfixName" sets it; an empty name still appends ".".
  static inline std::optional<std::string> hotfixTbName;
  static inline std::string OverrideApkPatchUrl;
  static inline bool cdnOverrided = false;
  // The base used when the built-in text "cdn" is missing.
  static inline std::string defaultCdnBase = "https://assets.vantor-game.example/";
  static constexpr const char* assetRootDirName = "Bundles/";
  // Null: the application data path followed by "/".
  static inline std::optional<std::string> assetProjFullPath;
  static inline std::string assetProjLocalPath = "Assets/";
  static inline std::string assetProjLocalPathForDLL = "CSharp";
  static inline int webReqTimeout = 120;

  static std::string GetCDN();
  static void SetCDN(std::string cdn);
  static std::string GetAssetUrl();
  static std::string GetMaintainTimeUrl();
  static std::string GetDefaultApkPatchUrl();
  static std::string GetFileSystemNameRuntime();
  static std::string GetFileSystemNameMd5Runtime();
  static std::string GetCatalogFileName();
  static std::string GetPkgAssetUrl();
  static std::string GetKessaPkgAssetUrl();
  static std::string currentAssetDirFullPath();
  static std::string currentAssetDirLocalPath();
  static std::string currentAssetDirForDLL();
  static bool IsAssetBackgroundLoadEnabled() { return assetBackgroundLoad; }

  static const std::vector<std::string>& cdnList() { return mCDNList; }

 private:
  static void LoadCDNList();
  static std::string WithHotfix(std::string name);

  static inline std::vector<std::string> mCDNList;
  static inline std::optional<std::string> mCDN;
};

}  // namespace Vantor
