#pragma once
// One row of the bundle catalog with the live state of its file: where the file lives (the cache
// under its MD5, the shipped copy, the content server), its download into the cache through a
// temporary file verified by MD5, its opening by protection kind, its loads with its dependencies,
// its progress and its unload. A routine that waits on a record resumes once it and its direct
// dependencies are open, or once one of them has failed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Scripts/Oltrave/FileSystem/FileStream/AssetBundleEncryptStream.h"
#include "engine/bundle/BundleUnloadOperation.h"
#include "engine/bundle/LoadedBundle.h"
#include "engine/io/BinaryReader.h"
#include "engine/io/BinaryWriter.h"
#include "engine/net/HttpRequest.h"
#include "engine/routine/Routine.h"
#include "engine/routine/WaitObject.h"

namespace Vantor {

class AssetBundleCatalogMgr;

class AssetBundleFileInfo : public engine::WaitObject, public std::enable_shared_from_this<AssetBundleFileInfo> {
 public:
  enum FileType : int {
    Unknown = 0, UI = 1, Icon = 2, Sound = 3, Room = 4, Lobby = 5, Common = 6, Loading = 7, Login = 8,
    Video = 9, Fish = 10, Fish0 = 11, Fish1 = 12, Fish2 = 13, Fish3 = 14, Fish4 = 15, Fish5 = 16,
    Equipment = 17, UpdateDLL = 18,
  };
  enum class EscryptType : int { Null = 0, Offset = 1, Des = 2, Xor = 3 };
  enum class EDwnloadStatus : int { Null = 0, Loading = 1, LoadSuccess = 2, LoadFailed = 3 };

  int index = 0;
  std::string fileName;
  int size = 0;
  std::string md5;
  uint8_t fileType = 0;
  std::vector<int> depAssetIndexList;
  std::vector<int> releaseDepAssetIndexList;
  EscryptType enscryptType = EscryptType::Null;
  int enscryptParameter = 0;
  // The owning catalog, set when it links its rows; it clears this (and the two lists below) when
  // it goes, so a record held elsewhere never reaches a catalog that is gone.
  AssetBundleCatalogMgr* catalog = nullptr;
  int refCount = 0;
  std::string fileNameWithMd5;
  int dwnloadedSize = 0;
  std::vector<AssetBundleFileInfo*> depList;
  std::vector<AssetBundleFileInfo*> releaseDepList;
  std::unique_ptr<AssetBundleEncryptStream> stream;
  std::unique_ptr<engine::LoadedBundle> assetBundle;
  std::unique_ptr<engine::net::HttpRequest> webRequest;
  int retryCount = 5;
  EDwnloadStatus dwnloadStatus = EDwnloadStatus::Null;
  std::string errorMsg;
  int marked = 0;
  bool isWaitingRelease = false;
  std::shared_ptr<engine::BundleUnloadOperation> unloadOperation;

  static inline int profilerAssetBundleLoadedCount = 0;

  AssetBundleFileInfo() = default;
  ~AssetBundleFileInfo() override;
  AssetBundleFileInfo(const AssetBundleFileInfo&) = delete;
  AssetBundleFileInfo& operator=(const AssetBundleFileInfo&) = delete;

  // The catalog row layout. Import throws engine::BinaryReadError when the bytes run out.
  void Import(engine::BinaryReader& reader);
  void Export(engine::BinaryWriter& writer) const;
  nlohmann::ordered_json ToJson(const std::vector<std::shared_ptr<AssetBundleFileInfo>>& fileList) const;
  // "a/b.ab" with digest D -> "a/b_md5_D.ab"; "" (and an error line) without a ".".
  std::string GetFileNameWithMd5() const;
  std::string GetDepIndexListString() const;
  static FileType SetFileType(const std::string& fileName, const std::string& prefix);

  bool IsScript() const { return fileName.find("script/bundles") != std::string::npos; }
  bool IsLua() const { return fileName.find("lua") != std::string::npos; }
  bool IsUI() const { return fileType == UI; }
  bool IsIcon() const { return fileType == Icon; }
  bool IsSound() const { return fileType == Sound; }
  bool IsEnscrypted() const { return enscryptType != EscryptType::Null && enscryptType != EscryptType::Offset; }

  bool IsABExistInDisk() const;
  bool IsABNotInDisk() const { return !IsABExistInDisk(); }
  bool IsABExistInPkg() const;
  bool IsAssetNeedDwnload() const;
  void InitDwnloadStatus();

  static std::string GetCacheUrl();
  static std::string GetDiskFileUrl(const std::string& md5);
  static std::string GetDiskTempFileUrl(const std::string& md5);
  std::string GetPkgFileUrl() const;
  std::string GetRemoteUrl() const;
  static void MakeSureCacheDir();
  // Removes what interrupted downloads ("tmp_<MD5>", "tmp_<MD5>.<n>") and atomic writes of ended
  // processes ("<name>.tmp-<pid>-<n>") left in the cache folder, except this process's running downloads.
  static void RemoveTempFiles();
  static bool WriteSync(const std::string& md5, int offset, int size, const std::vector<uint8_t>& bytes);

  engine::net::HttpRequest* DwnloadStart();
  void DwnloadUpdate();
  void Retry();
  void CancelLoading();
  int GetLoadedSize() const;

  void LoadAllDependencies();
  bool IsAllDependenciesLoaded() const;
  engine::LoadedBundle* LoadSync();
  engine::Task<engine::LoadedBundle*> LoadAsync();
  bool keepWaiting() override;
  float percent() const;

  void CancelRelease();
  void Unload();
  std::shared_ptr<engine::BundleUnloadOperation> UnloadAsync();

  bool IsOpen() const { return assetBundle && assetBundle->IsLoaded(); }

  // The record as a shared pointer: its owner's when it has one, else one that does not own it.
  static std::shared_ptr<AssetBundleFileInfo> Share(AssetBundleFileInfo* info);

  // Called by the owning catalog as it goes: the row keeps no link to it or to other rows, and a
  // load or a wait still running on it ends as failed.
  void Detach();
  bool detached() const { return mDetached; }

 private:
  void LoadAssetBundle();
  void LoadFromDisk();
  void LoadFromPkg();
  void LoadAssetBundleFromFile(const std::string& localUrl);
  int PollStep();
  void FinishRequest();
  bool VerifyAndStore(const std::string& url);
  void ForgetRequest();
  void AbortDownload();
  void DropStream();
  bool AnyFailedWithoutRetries() const;
  static engine::Task<engine::LoadedBundle*> LoadAsyncOf(std::shared_ptr<AssetBundleFileInfo> self);

  bool mIsInDisk = false;
  bool mDetached = false;
  std::string tempFileUrl_;  // the body file of the running or last download
};

}  // namespace Vantor
