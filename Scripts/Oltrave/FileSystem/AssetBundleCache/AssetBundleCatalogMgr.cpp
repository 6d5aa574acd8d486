// Catalog load (LoadFileSystem, a routine that yields only while its two asynchronous requests run):
//   1. the remote digest "FileSystemMd5.zomt": one asynchronous GET, else up to 5 blocking tries;
//      it is used only when it is 32 upper-case hex digits (it names a cache file);
//   2. no remote digest: the shipped catalog, verified by the shipped digest, not cached;
//   3. a cached catalog named by the remote digest, verified (a damaged one is deleted);
//   4. the shipped catalog when the shipped digest equals the remote one, cached;
//   5. the remote catalog, one asynchronous GET and up to 5 blocking tries, verified, cached;
//   (before all that: the cache folder is made and cleared of interrupted downloads' and writes'
//   temporary files, and the shipped list read);
//   then decipher, parse (every count and length checked against the bytes left, rows committed
//   only when the whole catalog reads), link, copy protected shipped bundles into the cache, list
//   the cache, and finish: whatever happened, isLoadingFinished ends true.
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Scripts/Oltrave/Base/BaseUtil.h"
#include "Scripts/Oltrave/Base/PerformanceRecorder.h"
#include "Scripts/Oltrave/Base/RC4Util.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/net/FileAddress.h"
#include "engine/player/Application.h"
#include "engine/player/Time.h"

namespace Vantor {
namespace {

// Used by both retry loops, for the digest text and for the catalog. Each failed try is followed
// by a 100 ms sleep, the last one too, so five failures add 500 ms to the time of the requests
// themselves.
constexpr int kBlockingTries = 5;

void SleepBetweenTries() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

// Missing bytes and an empty file both become "", so callers of the text forms test empty() and
// cannot tell the two apart.
std::string TextOf(const AssetBundleCatalogMgr::Bytes& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The caller owns the request and has to keep it until its await is over. The timeout is set
// before Send, and a setting below 1 leaves the request with its own default.
std::unique_ptr<engine::net::HttpRequest> SendGet(const std::string& url) {
  auto request = engine::net::HttpRequest::Get(url);
  if (FileSystemSetting::webReqTimeout >= 1) request->SetTimeout(FileSystemSetting::webReqTimeout);
  request->Send();
  return request;
}

std::string ShippedPath(const std::string& name) { return FileSystemSetting::GetPkgAssetUrl() + name; }

}  // namespace

// One walk over the rows: each is detached and let go while it is in cache (the map, dropped
// first, holds no other reference). Rows held elsewhere live on detached; nothing runs between two
// rows but their destructors, which read no other row.
AssetBundleCatalogMgr::~AssetBundleCatalogMgr() {
  mInfoDic = AssetBundleInfoMap();
  for (InfoPtr& info : mInfoList) {
    info->Detach();
    info.reset();
  }
}

void AssetBundleCatalogMgr::AddInfo(InfoPtr info) {
  info->catalog = this;
  // The map takes the row first, because the move into the list leaves `info` null.
  mInfoDic.Set(info);
  mInfoList.push_back(std::move(info));
}

// ---- names ----

// Without a branch per character (digests are random, so a branch on digit or letter is mispredicted
// half the time), over a fixed length and into an unsigned flag, which the compiler vectorises.
bool AssetBundleCatalogMgr::IsValidMd5(std::string_view text) {
  // The length test must come first: the loop reads exactly 32 characters without looking at the
  // size again.
  if (text.size() != 32) return false;
  unsigned bad = 0;
  for (size_t i = 0; i < 32; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    // A character is bad only when it fails both range tests; the cast back to 8 bits wraps
    // anything below the range to a large value. 'A' (65) gives 17 > 9 but 0 > 5 is false, so it
    // passes. 'a' (97) gives 49 and 32 and fails both, and '/' (47) gives 255 and 238 and fails
    // both.
    bad |= unsigned(static_cast<uint8_t>(c - '0') > 9) & unsigned(static_cast<uint8_t>(c - 'A') > 5);
  }
  return bad == 0;
}

// No control character, backslash or colon (one vectorised pass), and every '/'-separated part is
// neither empty nor "." nor "..", which also refuses an empty name and a leading or trailing '/'.
bool AssetBundleCatalogMgr::IsValidFileName(std::string_view fileName) {
  unsigned bad = 0;
  for (char ch : fileName) {
    const auto c = static_cast<uint8_t>(ch);
    // The unsigned byte matters: as a signed char, a UTF-8 byte above 0x7F would be negative and
    // count as a control character. Backslash and colon are refused because Windows reads them as
    // a folder separator and a drive mark.
    bad |= unsigned(c < 0x20) | unsigned(c == '\\') | unsigned(c == ':');
  }
  if (bad != 0) return false;
  for (size_t start = 0;;) {
    const size_t slash = fileName.find('/', start);
    // With no further slash the count is npos and the part is the rest of the name. For "a/b" the
    // parts are "a" and "b". For "a/" the second start equals the size, which substr allows, and
    // the empty part is refused.
    const std::string_view part = fileName.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool AssetBundleCatalogMgr::IsValidRowName(std::string_view fileName) {
  return fileName.find('.') != std::string_view::npos && IsValidFileName(fileName);
}

// The bare address, without a time stamp. IsNetConnected asks for it as it is, while the load and
// the change test append BaseUtil::TimeStamp() to its end.
std::string AssetBundleCatalogMgr::DigestAddress() {
  return FileSystemSetting::GetAssetUrl() + FileSystemSetting::GetFileSystemNameMd5Runtime();
}

std::string AssetBundleCatalogMgr::CatalogAddress() {
  return FileSystemSetting::GetAssetUrl() + FileSystemSetting::GetFileSystemNameRuntime();
}

// ---- cipher ----

void AssetBundleCatalogMgr::DecryptFile(std::vector<uint8_t>& bytes) {
  // Works in place and returns no result: an empty input or an exception from the cipher ends in
  // the log, so a caller learns of a failure only from the contents.
  if (bytes.empty()) {
    engine::Log::Error("[error]encrypt file failed, file size is null");
    return;
  }
  try {
    RC4Util::Decrypt(bytes);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

// For callers that must keep the stored bytes; after a failure the copy comes back as DecryptFile
// left it.
std::vector<uint8_t> AssetBundleCatalogMgr::DecryptFileReturnNew(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> copy = bytes;
  DecryptFile(copy);
  return copy;
}

// Reads the whole file, enciphers it in memory and writes it back under the same name. The
// failures thrown inside are caught at the end of the method, so they reach the log but not the
// caller.
void AssetBundleCatalogMgr::EncryptFile(const std::string& fileName) {
  try {
    auto bytes = engine::files::ReadBytes(fileName);
    if (!bytes) throw std::ios_base::failure("cannot read " + fileName);
    if (bytes->empty()) {
      engine::Log::Error("[error]encrypt file failed, file size is null");
      return;
    }
    RC4Util::Encrypt(*bytes);
    if (!engine::files::WriteAtomic(fileName, *bytes)) throw std::ios_base::failure("cannot write " + fileName);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

// ---- parsing ----

void AssetBundleCatalogMgr::LoadCatalog(const Bytes& bytes, std::vector<InfoPtr>* list, AssetBundleInfoMap* map) {
  // This reader has no catalog behind it: rows go only to the targets passed in, and FinishLinks
  // is not called, unlike in LoadCatalogBytes and UseCatalog.
  AssetBundleCatalogReader reader(nullptr);
  if (reader.Read(bytes)) reader.CommitTo(list, map);
}

void AssetBundleCatalogMgr::LoadCatalogFromFile(const std::string& fileName, std::vector<InfoPtr>& list) {
  PerformanceRecorder::Begin("catalog LoadCatalogFromFile");
  // A path that is not a file leaves `list` as it was, without a log line from here.
  if (engine::files::IsFile(fileName)) LoadCatalog(engine::files::ReadBytes(fileName), &list, nullptr);
  PerformanceRecorder::End();
}

bool AssetBundleCatalogMgr::ReadAndCommit(Bytes bytes, AssetBundleCatalogReader& reader) {
  // CommitTo runs only after a whole read, so a broken catalog leaves mInfoList and mInfoDic as
  // they were. The caller keeps the reader, since LinkDepAsset finishes the links from it.
  if (!reader.Read(std::move(bytes))) return false;
  reader.CommitTo(&mInfoList, &mInfoDic);
  return true;
}

// Positions are those of this load's own rows; one outside them, or naming a row that was left
// out, is reported and skipped. Most rows were linked as they were read.
void AssetBundleCatalogMgr::LinkDepAsset(AssetBundleCatalogReader& reader) { reader.FinishLinks(); }

// ---- blocking readers ----

AssetBundleCatalogMgr::Bytes AssetBundleCatalogMgr::SyncHttp(const std::string& url, const std::optional<std::string>& md5) {
  try {
    auto request = engine::net::HttpRequest::Get(url);
    if (FileSystemSetting::webReqTimeout >= 1) request->SetTimeout(FileSystemSetting::webReqTimeout);
    request->Send();
    request->WaitBlocking();
    if (request->Result() != engine::net::HttpResult::Success) {
      const std::string error = request->Error().empty() ? "unknown" : request->Error();
      engine::Log::Warning("SyncHttp error:" + engine::LogSafe(url) + "," + engine::LogSafe(error));
      return std::nullopt;
    }
    std::vector<uint8_t> body(request->Body().begin(), request->Body().end());
    if (md5 && BaseUtil::CalcFileMd5(body) != *md5) {
      engine::Log::Error("SyncHttp md5 error:" + engine::LogSafe(url));
      return std::nullopt;
    }
    return body;
  } catch (const std::exception& e) {
    engine::Log::Error("SyncHttp failed:" + engine::LogSafe(url) + ", " + engine::LogSafe(e.what()));
    return std::nullopt;
  }
}

std::string AssetBundleCatalogMgr::SyncHttpText(const std::string& url, const std::optional<std::string>& md5) {
  return TextOf(SyncHttp(url, md5));
}

std::optional<std::string> AssetBundleCatalogMgr::SyncHttpText(const std::string& url,
                                                               const std::optional<std::string>& md5, int tryMaxCount) {
  // Success means non-empty text, so an empty body is tried again like a failed request. A count
  // of 0 or less returns nullopt without sending anything.
  for (int i = 0; i < tryMaxCount; ++i) {
    std::string text = SyncHttpText(url, md5);
    if (!text.empty()) return text;
    SleepBetweenTries();
  }
  return std::nullopt;
}

AssetBundleCatalogMgr::Bytes AssetBundleCatalogMgr::SyncLoadFromDisk(const std::string& url,
                                                                     const std::optional<std::string>& md5) {
  auto bytes = engine::files::ReadBytes(url);
  if (!bytes) {
    engine::Log::Error("SyncLoadFromDisk failed:" + engine::LogSafe(url) + ", the file cannot be read");
    return std::nullopt;
  }
  if (md5 && BaseUtil::CalcFileMd5(*bytes) != *md5) {
    engine::Log::Error("SyncHttp md5 error:" + engine::LogSafe(url));
    return std::nullopt;
  }
  engine::Log::Info("SyncLoadFromDisk success:" + engine::LogSafe(url));
  return bytes;
}

std::string AssetBundleCatalogMgr::SyncLoadFromDiskText(const std::string& url, const std::optional<std::string>& md5) {
  return TextOf(SyncLoadFromDisk(url, md5));
}

// The shipped folder is read like a file on the iPhone, and through its file address elsewhere.
AssetBundleCatalogMgr::Bytes AssetBundleCatalogMgr::SyncLoadFromStreamingAssets(const std::string& url,
                                                                               const std::optional<std::string>& md5) {
  if (engine::Application::platform() == engine::RuntimePlatform::IPhone) return SyncLoadFromDisk(url, md5);
  return SyncHttp(engine::net::FileAddress::Of(url), md5);
}

std::string AssetBundleCatalogMgr::SyncLoadFromStreamingAssetsText(const std::string& url,
                                                                   const std::optional<std::string>& md5) {
  return TextOf(SyncLoadFromStreamingAssets(url, md5));
}

void AssetBundleCatalogMgr::WriteCache(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (!engine::files::WriteAtomic(path, bytes)) engine::Log::Error("catalog cache write failed:" + engine::LogSafe(path));
}

void AssetBundleCatalogMgr::CopyFromStreamingAssetToDisk(const std::string& url, const std::string& md5) {
  try {
    const std::string target = AssetBundleFileInfo::GetDiskFileUrl(md5);
    if (engine::files::Exists(target)) return;
    Bytes bytes = SyncLoadFromStreamingAssets(url, md5);
    if (!bytes) return;
    if (!engine::files::WriteAtomic(target, *bytes)) throw std::ios_base::failure("cannot write " + target);
    engine::Log::Info("CopyFromStreamingAssetToDisk success:" + engine::LogSafe(url) + ", md5=" + engine::LogSafe(md5));
  } catch (const std::exception&) {
    engine::Log::Error("CopyFromStreamingAssetToDisk failed:" + engine::LogSafe(url));
  }
}

// Only shipped rows can be copied; for any other protected row there is nothing in the shipped
// folder to read.
void AssetBundleCatalogMgr::CopyEnscryptFileToDisk() {
  engine::Log::Info(fmt::format("CopyEnscryptFileToDisk begin:{}", engine::Time::realtimeSinceStartup()));
  for (const InfoPtr& info : mInfoList) {
    // Rows with a protection kind below 2 are left in the shipped folder. Rows already on disk are
    // passed over, so a later load copies only what is still absent.
    if (static_cast<int>(info->enscryptType) < 2 || info->IsABExistInDisk() || !info->IsABExistInPkg()) continue;
    CopyFromStreamingAssetToDisk(ShippedPath(info->fileNameWithMd5), info->md5);
  }
  engine::Log::Info(fmt::format("CopyEnscryptFileToDisk end:{}", engine::Time::realtimeSinceStartup()));
}

// ---- shipped list and change test ----

void AssetBundleCatalogMgr::Load() {
  // Comes first because the catalog and the protected bundles are later written into this folder.
  AssetBundleFileInfo::MakeSureCacheDir();
  LoadLocalFileList();
}

void AssetBundleCatalogMgr::LoadLocalFileList() {
  std::string text = SyncLoadFromStreamingAssetsText(ShippedPath(FILE_LIST_NAME));
  if (text.empty()) {
    engine::Log::Info("LoadPkgFileList failed");
    return;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    if (!line.empty()) mLocalFileList.insert(std::string(line));  // an empty line (the last one's end) names nothing
    start = end + 1;
  }
}

// Connected means that the content server returned a non-empty digest text. An unreachable server
// therefore reads the same as no network, and the call blocks until the request ends.
bool AssetBundleCatalogMgr::IsNetConnected() {
  try {
    return !SyncHttpText(DigestAddress()).empty();
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return false;
  }
}

// Answers true only when the remote digest is valid and matches neither a cached catalog nor the
// shipped digest, which is when a load would turn to the remote catalog. Any failure to learn the
// remote digest counts as unchanged. Blocks on the request.
bool AssetBundleCatalogMgr::IsCatalogChanged() {
  try {
    std::string remote = SyncHttpText(DigestAddress() + BaseUtil::TimeStamp());
    if (remote.empty() || !IsValidMd5(remote)) return false;
    if (engine::files::Exists(AssetBundleFileInfo::GetDiskFileUrl(remote))) return false;
    return SyncLoadFromStreamingAssetsText(ShippedPath(DIGEST_NAME)) != remote;
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return false;
  }
}

// ---- the load ----

std::optional<std::string> AssetBundleCatalogMgr::RemoteDigestOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (IsValidMd5(text)) return text;
  engine::Log::Error("[error] catalog digest is not an MD5 text, ignored:" + engine::LogSafe(text.substr(0, 64)));
  return std::nullopt;
}

AssetBundleCatalogMgr::Bytes AssetBundleCatalogMgr::CachedCatalog(const std::string& path, const std::string& digest) {
  if (!engine::files::IsFile(path)) return std::nullopt;
  Bytes bytes = engine::files::ReadOwnBytes(path);
  if (bytes && BaseUtil::CalcFileMd5(*bytes) == digest) return bytes;
  engine::Log::Error("[error] cached catalog damaged, removed:" + engine::LogSafe(path));
  engine::files::RemoveFile(path);
  return std::nullopt;
}

AssetBundleCatalogMgr::Bytes AssetBundleCatalogMgr::ShippedCatalog(const std::string& digest) {
  // The short digest text is compared first, so the larger catalog is read only when it can match.
  // The catalog is then checked against the digest as well, in case the two shipped files
  // disagree.
  if (SyncLoadFromStreamingAssetsText(ShippedPath(DIGEST_NAME)) != digest) return std::nullopt;
  return SyncLoadFromStreamingAssets(ShippedPath(CATALOG_NAME), digest);
}

void AssetBundleCatalogMgr::LoadCatalogBytes(Bytes bytes) {
  AssetBundleCatalogReader reader(this);
  if (ReadAndCommit(std::move(bytes), reader)) LinkDepAsset(reader);
}

void AssetBundleCatalogMgr::UseCatalog(Bytes bytes) {
  PerformanceRecorder::Begin("catalog load");
  if (bytes) {
    PerformanceRecorder::Begin("catalog LoadCatalog");
    // One reader spans both marks, because the link step works on the rows and positions it kept
    // from the read.
    AssetBundleCatalogReader reader(this);
    const bool read = ReadAndCommit(std::move(bytes), reader);
    PerformanceRecorder::End();
    PerformanceRecorder::Begin("catalog LinkDepAsset");
    if (read) LinkDepAsset(reader);
    PerformanceRecorder::End();
    PerformanceRecorder::Begin("catalog CopyEnscryptFileToDisk");
    // Runs even when the read failed: it walks mInfoList as it stands, which then holds the rows
    // of an earlier load or none.
    CopyEnscryptFileToDisk();
    PerformanceRecorder::End();
  } else {
    engine::Log::Error("catalog file not found");
  }
  PerformanceRecorder::End();
}

engine::Routine AssetBundleCatalogMgr::LoadFileSystem() {
  mIsLoadingFinished = false;
  const std::weak_ptr<const bool> life = mLife;
  const double start = engine::Time::realtimeSinceStartup();
  Load();
  AssetBundleFileInfo::RemoveTempFiles();
  const std::string digestAddress = DigestAddress();
  auto digestRequest = SendGet(digestAddress + BaseUtil::TimeStamp());
  // The request's own wait, cut short when the catalog goes.
  const auto digestRunning = [&] { return !life.expired() && digestRequest->keepWaiting(); };
  co_await engine::wait::While(digestRunning);
  if (life.expired()) co_return;
  std::string digestText;
  if (digestRequest->Result() == engine::net::HttpResult::Success) digestText = digestRequest->Body();
  digestRequest.reset();
  if (digestText.empty()) digestText = SyncHttpText(digestAddress + BaseUtil::TimeStamp(), std::nullopt, kBlockingTries).value_or("");
  const std::optional<std::string> remote = RemoteDigestOf(digestText);

  Bytes catalog;
  if (!remote) {
    std::string shippedDigest = SyncLoadFromStreamingAssetsText(ShippedPath(DIGEST_NAME));
    if (!shippedDigest.empty()) catalog = SyncLoadFromStreamingAssets(ShippedPath(CATALOG_NAME), shippedDigest);
  } else {
    engine::Log::Info("fsmd5url=" + engine::LogSafe(digestAddress));
    const std::string cachePath = AssetBundleFileInfo::GetDiskFileUrl(*remote);
    catalog = CachedCatalog(cachePath, *remote);
    if (!catalog) {
      catalog = ShippedCatalog(*remote);
      if (catalog) WriteCache(cachePath, *catalog);
    }
    if (!catalog) {
      const std::string catalogAddress = CatalogAddress();
      engine::Log::Info("fsurl=" + engine::LogSafe(catalogAddress));
      auto request = SendGet(catalogAddress + BaseUtil::TimeStamp());
      const auto catalogRunning = [&] { return !life.expired() && request->keepWaiting(); };
      co_await engine::wait::While(catalogRunning);
      if (life.expired()) co_return;
      if (request->Result() == engine::net::HttpResult::Success) {
        std::vector<uint8_t> body(request->Body().begin(), request->Body().end());
        if (BaseUtil::CalcFileMd5(body) == *remote) catalog = std::move(body);
      }
      request.reset();
      for (int i = 0; !catalog && i < kBlockingTries; ++i) {
        catalog = SyncHttp(catalogAddress + BaseUtil::TimeStamp(), *remote);
        if (!catalog) SleepBetweenTries();
      }
      if (catalog) {
        WriteCache(cachePath, *catalog);
      } else {
        engine::Log::Error("LoadFileSystem failed");
      }
    }
  }
  UseCatalog(std::move(catalog));
  mFileExistCache.Init();
  engine::Log::Info(fmt::format("Load catalog use time:{}", engine::Time::realtimeSinceStartup() - start));
  mIsLoadingFinished = true;
}

// ---- lookups, keys and releases ----

namespace {

// ASCII only and independent of the locale: "UI/Main" becomes "ui/main", and bytes of other
// alphabets stay as they are.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

AssetBundleFileInfo* AssetBundleCatalogMgr::FindInfo(const std::string& abName) {
  if (AssetBundleFileInfo* info = mInfoDic.Find(abName)) return info;
  const std::string special = StreamMgr::CheckInstance() ? StreamMgr::instance->lastSpecialName : "";
  engine::Log::Warning(fmt::format("AssetBundleInfoListMgr find failed:{0}, {1}", engine::LogSafe(abName),
                                   engine::LogSafe(special)));
  return nullptr;
}

// The bundle name is lowered for the lookup, the key is stored as given. A known name replaces the
// row under that key; an unknown one leaves the key as it was. The map holds plain pointers, and
// mInfoList owns the rows. No method of this class removes a global key, so its protection lasts
// as long as the catalog.
void AssetBundleCatalogMgr::AddGlobalAssetKey(const std::string& key, const std::string& abName) {
  if (AssetBundleFileInfo* info = FindInfo(Lower(abName))) mGlobalAssetKeyToAssetBundleDic[key] = info;
}

// Follows the rules of AddGlobalAssetKey, but these keys can be removed one by one or cleared
// together.
void AssetBundleCatalogMgr::AddMainAssetKey(const std::string& key, const std::string& abName) {
  if (AssetBundleFileInfo* info = FindInfo(Lower(abName))) mMainAssetKeyToAssetBundleDic[key] = info;
}

void AssetBundleCatalogMgr::RemoveMainAssetKey(const std::string& key) { mMainAssetKeyToAssetBundleDic.erase(key); }

void AssetBundleCatalogMgr::ClearMainAssetKeys() {
  mMainAssetKeyToAssetBundleDic.clear();
  // LoadScene only remembers the row; this is where it gets a key. Without it, the next release
  // pass could close the bundle of the running scene.
  if (mSceneAssetBundle) mMainAssetKeyToAssetBundleDic[mSceneAssetBundle->fileName] = mSceneAssetBundle;
}

AssetBundleFileInfo* AssetBundleCatalogMgr::LoadScene(const std::string& name) {
  AssetBundleFileInfo* info = FindInfo(Lower(name));
  // An unknown name leaves the previous scene bundle in place.
  if (!info) return nullptr;
  // As the other loads do: a scene bundle picked by a running release pass must stay open.
  info->CancelRelease();
  info->LoadAllDependencies();
  // Remembered without a test of IsOpen, unlike in LoadAssetBundleSync, so the returned row need
  // not be open yet.
  mSceneAssetBundle = info;
  return info;
}

AssetBundleFileInfo* AssetBundleCatalogMgr::LoadAssetBundleSync(const std::string& name) {
  AssetBundleFileInfo* info = FindInfo(Lower(name));
  if (!info) return nullptr;
  info->LoadSync();
  // Null stands for an unknown name as well as for a bundle that did not open; only the first
  // leaves a warning from FindInfo.
  return info->IsOpen() ? info : nullptr;
}

// The shared pointer is taken by value, so the suspended task keeps the row alive even if the
// catalog goes away meanwhile. The result is a plain pointer and keeps nothing alive.
engine::Task<AssetBundleFileInfo*> AssetBundleCatalogMgr::LoadAsyncOf(InfoPtr info) {
  co_await info->LoadAsync();
  co_return info->IsOpen() ? info.get() : nullptr;
}

// Not a coroutine itself: `name` is a reference, and the lookup is done with it before anything
// suspends. An unknown name gives a task that is already complete.
engine::Task<AssetBundleFileInfo*> AssetBundleCatalogMgr::LoadAssetBundleAsync(const std::string& name) {
  AssetBundleFileInfo* info = FindInfo(Lower(name));
  if (!info) return engine::Task<AssetBundleFileInfo*>::FromResult(nullptr);
  return LoadAsyncOf(AssetBundleFileInfo::Share(info));
}

void AssetBundleCatalogMgr::UnloadAllAssetBundle() {
  // Asks neither keys nor marks, so protected bundles and the scene bundle are unloaded too.
  for (const InfoPtr& info : mInfoList) info->Unload();
}

int AssetBundleCatalogMgr::GetAllLoadedABCount() const {
  return static_cast<int>(std::count_if(mInfoList.begin(), mInfoList.end(), [](const InfoPtr& info) { return info->IsOpen(); }));
}

// Marks the row of each key and the rows in its releaseDepList; with enableReleaseDepDep also the
// depList of those, and no deeper. If a key holds "hero", whose release list has "skin", which
// depends on "shader", then "hero" and "skin" are marked, and "shader" only with the setting on.
void AssetBundleCatalogMgr::MarkDic(const std::map<std::string, AssetBundleFileInfo*>& map, int markId) {
  const bool depDep = FileSystemSetting::enableReleaseDepDep;
  for (const auto& [key, info] : map) {
    info->marked = markId;
    for (AssetBundleFileInfo* releaseDep : info->releaseDepList) {
      releaseDep->marked = markId;
      if (!depDep) continue;
      for (AssetBundleFileInfo* dep : releaseDep->depList) dep->marked = markId;
    }
  }
}

int AssetBundleCatalogMgr::MarkProtected() {
  // The frame number, offset by one: rows start marked 0, which must not read as protected in the
  // first frame.
  const int markId = static_cast<int>(engine::Time::frameCount()) + 1;
  // Earlier marks need no clearing: a row not reached now keeps an older number and so differs
  // from `markId`. In frame 120 the mark is 121. Two passes in one frame share the number, so a
  // row marked by the first still counts as protected in the second.
  MarkDic(mGlobalAssetKeyToAssetBundleDic, markId);
  MarkDic(mMainAssetKeyToAssetBundleDic, markId);
  return markId;
}

// Rows of the Loading category stay open even when no key protects them.
bool AssetBundleCatalogMgr::IsReleasable(const AssetBundleFileInfo& info, int markId) const {
  return info.marked != markId && info.IsOpen() && info.fileType != AssetBundleFileInfo::Loading;
}

void AssetBundleCatalogMgr::ReleaseUnused() {
  const int markId = MarkProtected();
  for (const InfoPtr& info : mInfoList) {
    if (!IsReleasable(*info, markId)) continue;
    const std::string line = "[release]unload ab:" + engine::LogSafe(info->fileName);
    PerformanceRecorder::Begin(line);
    info->Unload();
    PerformanceRecorder::End();
    engine::Log::Info(line);
  }
}

engine::Routine AssetBundleCatalogMgr::CoReleaseUnused() {
  const std::weak_ptr<const bool> life = mLife;
  const int markId = MarkProtected();
  mWaitingReleaseABList.clear();
  for (const InfoPtr& info : mInfoList) {
    info->isWaitingRelease = IsReleasable(*info, markId);
    if (info->isWaitingRelease) mWaitingReleaseABList.push_back(info.get());
  }
  int releaseCount = 0;
  // A copy: a new pass may rebuild the shared list while this one walks.
  const std::vector<AssetBundleFileInfo*> walk = mWaitingReleaseABList;
  for (AssetBundleFileInfo* info : walk) {
    if (!info->isWaitingRelease) continue;  // loaded again since it was picked
    PerformanceRecorder::Begin("Release ab UnloadAsync:" + engine::LogSafe(info->fileName));
    info->Unload();
    PerformanceRecorder::End();
    info->unloadOperation.reset();
    ++releaseCount;
    co_await engine::wait::NextFrame();
    if (life.expired()) co_return;  // the rows of the walk went with their catalog
  }
  engine::Log::Info(fmt::format("release ab releaseCount={0}", releaseCount));
}

// Appends to the queue in catalog order. Icon and Sound rows are never queued, nor are bundles
// already on disk.
void AssetBundleCatalogMgr::CollectUnloadedFiles() {
  for (const InfoPtr& info : mInfoList) {
    if (info->fileType == AssetBundleFileInfo::Icon || info->fileType == AssetBundleFileInfo::Sound) continue;
    if (info->IsABExistInDisk()) continue;
    mUnloadedFileInfoList.push_back(info.get());
  }
}

// Hands out rows in the order they were queued; null tells the caller that the queue is empty.
AssetBundleFileInfo* AssetBundleCatalogMgr::PopUnloadedFileInfo() {
  if (mUnloadedFileInfoList.empty()) return nullptr;
  AssetBundleFileInfo* info = mUnloadedFileInfoList.front();
  mUnloadedFileInfoList.erase(mUnloadedFileInfoList.begin());
  return info;
}

// Takes a row out before its turn. The first match goes, and a row that is not queued is ignored.
void AssetBundleCatalogMgr::RemoveFromUnloadedFileInfoList(AssetBundleFileInfo* info) {
  auto it = std::find(mUnloadedFileInfoList.begin(), mUnloadedFileInfoList.end(), info);
  if (it != mUnloadedFileInfoList.end()) mUnloadedFileInfoList.erase(it);
}

}  // namespace Vantor
