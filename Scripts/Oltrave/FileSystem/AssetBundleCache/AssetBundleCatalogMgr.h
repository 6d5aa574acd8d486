#pragma once
// The bundle catalog of the catalog-backed stream, a plain object owned by its stream: every bundle
// row with its size, MD5, category, protection kind and dependencies, the names of the shipped
// bundles and the names present in the cache. Its load chooses the catalog from the cache, the
// shipped folder or the content server, verifies, deciphers, parses and links it. On top of the
// rows it keeps the asset keys that protect bundles from release, the current scene bundle, the
// release passes and a queue of the bundles not cached yet.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogReader.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileExistCache.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleInfoMap.h"
#include "engine/routine/Routine.h"

namespace Vantor {

class AssetBundleCatalogMgr {
 public:
  using InfoPtr = std::shared_ptr<AssetBundleFileInfo>;
  using Bytes = std::optional<std::vector<uint8_t>>;

  static constexpr int32_t CATALOG_VERSION = 20240509;
  static constexpr const char* CATALOG_NAME = "FileSystem.zomt";
  static constexpr const char* DIGEST_NAME = "FileSystemMd5.zomt";
  static constexpr const char* FILE_LIST_NAME = "filelist.zomt";

  AssetBundleCatalogMgr() = default;
  // Unlinks every row, so a row still held elsewhere no longer points here.
  ~AssetBundleCatalogMgr();
  AssetBundleCatalogMgr(const AssetBundleCatalogMgr&) = delete;
  AssetBundleCatalogMgr& operator=(const AssetBundleCatalogMgr&) = delete;

  AssetBundleFileExistCache& fileExistCache() { return mFileExistCache; }
  bool isLoadingFinished() const { return mIsLoadingFinished; }
  bool isCatalogChanged() const { return mCatalogChanged; }
  const std::vector<InfoPtr>& infos() const { return mInfoList; }
  const AssetBundleInfoMap& infoList() const { return mInfoDic; }
  const std::unordered_set<std::string>& localFileList() const { return mLocalFileList; }
  std::unordered_set<std::string>& GetLocalFileList() { return mLocalFileList; }

  // ---- loading ----
  engine::Routine LoadFileSystem();
  // Makes the cache folder and reads the shipped list.
  void Load();
  bool IsCatalogChanged();
  // Deciphers, parses and links stored catalog bytes into this catalog (what a load does with the
  // bytes it chose), without the performance marks and the copy of protected shipped bundles.
  void LoadCatalogBytes(Bytes bytes);
  // Rows added by hand (tests and tools), linked to this catalog but to no dependency.
  void AddInfo(InfoPtr info);

  // ---- lookups, keys and releases ----
  // The row of that exact file name; a miss logs a warning with the facade's lastSpecialName.
  AssetBundleFileInfo* FindInfo(const std::string& abName);
  void AddGlobalAssetKey(const std::string& key, const std::string& abName);
  void AddMainAssetKey(const std::string& key, const std::string& abName);
  void RemoveMainAssetKey(const std::string& key);
  // Keeps only the scene bundle, under its own file name.
  void ClearMainAssetKeys();
  // Starts the row and its direct dependencies, cancelling a pending release, and remembers it as
  // the scene bundle.
  AssetBundleFileInfo* LoadScene(const std::string& name);
  AssetBundleFileInfo* LoadAssetBundleSync(const std::string& name);
  engine::Task<AssetBundleFileInfo*> LoadAssetBundleAsync(const std::string& name);
  void UnloadAllAssetBundle();
  int GetAllLoadedABCount() const;
  void ReleaseUnused();
  engine::Routine CoReleaseUnused();
  void CollectUnloadedFiles();
  int GetUnloadedFileCount() const { return static_cast<int>(mUnloadedFileInfoList.size()); }
  AssetBundleFileInfo* PopUnloadedFileInfo();
  void RemoveFromUnloadedFileInfoList(AssetBundleFileInfo* info);

  const std::map<std::string, AssetBundleFileInfo*>& globalAssetKeys() const { return mGlobalAssetKeyToAssetBundleDic; }
  const std::map<std::string, AssetBundleFileInfo*>& mainAssetKeys() const { return mMainAssetKeyToAssetBundleDic; }
  AssetBundleFileInfo* sceneAssetBundle() const { return mSceneAssetBundle; }

  static bool IsNetConnected();
  // Deciphers and parses; rows are committed only when the whole catalog reads. Either target may
  // be null.
  static void LoadCatalog(const Bytes& bytes, std::vector<InfoPtr>* list, AssetBundleInfoMap* map);
  static void LoadCatalogFromFile(const std::string& fileName, std::vector<InfoPtr>& list);
  static void DecryptFile(std::vector<uint8_t>& bytes);
  static std::vector<uint8_t> DecryptFileReturnNew(const std::vector<uint8_t>& bytes);
  static void EncryptFile(const std::string& fileName);
  static Bytes SyncHttp(const std::string& url, const std::optional<std::string>& md5 = std::nullopt);
  static std::string SyncHttpText(const std::string& url, const std::optional<std::string>& md5 = std::nullopt);
  static std::optional<std::string> SyncHttpText(const std::string& url, const std::optional<std::string>& md5,
                                                 int tryMaxCount);
  static Bytes SyncLoadFromDisk(const std::string& url, const std::optional<std::string>& md5 = std::nullopt);
  static std::string SyncLoadFromDiskText(const std::string& url, const std::optional<std::string>& md5 = std::nullopt);
  static Bytes SyncLoadFromStreamingAssets(const std::string& url, const std::optional<std::string>& md5 = std::nullopt);
  static std::string SyncLoadFromStreamingAssetsText(const std::string& url,
                                                     const std::optional<std::string>& md5 = std::nullopt);
  static void CopyFromStreamingAssetToDisk(const std::string& url, const std::string& md5);

  // The checks a name from the catalog or the server passes before it becomes a path.
  static bool IsValidMd5(std::string_view text);
  static bool IsValidFileName(std::string_view fileName);
  // A row's fileName: a valid file name with a "." somewhere (fileNameWithMd5 inserts the digest
  // before the last one).
  static bool IsValidRowName(std::string_view fileName);
  static std::string DigestAddress();
  static std::string CatalogAddress();

 private:
  // Reads and commits one load and links its rows; returns whether it read whole.
  bool ReadAndCommit(Bytes bytes, AssetBundleCatalogReader& reader);
  void LinkDepAsset(AssetBundleCatalogReader& reader);
  void CopyEnscryptFileToDisk();
  void LoadLocalFileList();
  static void WriteCache(const std::string& path, const std::vector<uint8_t>& bytes);
  static std::optional<std::string> RemoteDigestOf(const std::string& text);
  Bytes CachedCatalog(const std::string& path, const std::string& digest);
  Bytes ShippedCatalog(const std::string& digest);
  // Takes the bytes: the load deciphers them in place.
  void UseCatalog(Bytes bytes);
  void MarkDic(const std::map<std::string, AssetBundleFileInfo*>& map, int markId);
  int MarkProtected();
  bool IsReleasable(const AssetBundleFileInfo& info, int markId) const;
  static engine::Task<AssetBundleFileInfo*> LoadAsyncOf(InfoPtr info);

  // Expires when the catalog goes: its routines check it after every wait, since their host (and
  // not the catalog) decides how long they run.
  std::shared_ptr<const bool> mLife = std::make_shared<const bool>(true);
  std::vector<InfoPtr> mInfoList;
  AssetBundleInfoMap mInfoDic;
  std::unordered_set<std::string> mLocalFileList;
  AssetBundleFileExistCache mFileExistCache;
  bool mIsLoadingFinished = false;
  bool mCatalogChanged = false;

  std::map<std::string, AssetBundleFileInfo*> mGlobalAssetKeyToAssetBundleDic;
  std::map<std::string, AssetBundleFileInfo*> mMainAssetKeyToAssetBundleDic;
  AssetBundleFileInfo* mSceneAssetBundle = nullptr;
  std::vector<AssetBundleFileInfo*> mWaitingReleaseABList;
  std::vector<AssetBundleFileInfo*> mUnloadedFileInfoList;
};

}  // namespace Vantor
