// Life of a record:
//   placement: in the cache (mIsInDisk, the catalog's exist cache, the file), shipped (the
//   catalog's shipped list), or only on the content server;
//   DwnloadStart sends one GET whose body goes into "tmp_<md5>" (a shipped file is fetched through
//   its file address, so a protected shipped bundle reaches the cache the same way);
//   DwnloadUpdate, polled, verifies the finished file by MD5, moves it into place and opens it;
//   opening goes by protection kind: plain at the path, offset into the file, XOR through a
//   decoding stream that stays open with the bundle;
//   LoadSync blocks in 5 ms sleeps, LoadAsync yields a frame at a time and retries failed records;
//   unloads close the bundle with its objects, drop the request and the stream.
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Scripts/Oltrave/Base/BaseUtil.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleHttpClients.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/net/FileAddress.h"
#include "engine/net/UrlPath.h"
#include "engine/player/Application.h"
#include "engine/player/Time.h"

namespace Vantor {
namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Requests in flight per digest. Rows of one digest download to "tmp_<md5>" one at a time; a row
// that starts while another of its digest runs writes a file of its own beside it, so neither
// truncates, hashes or moves the other's bytes.
std::unordered_map<std::string, int>& TempWriters() {
  static std::unordered_map<std::string, int> writers;
  return writers;
}

std::string TempFileFor(const std::string& md5) {
  static unsigned serial = 0;
  const std::string path = AssetBundleFileInfo::GetDiskTempFileUrl(md5);
  return TempWriters()[md5]++ == 0 ? path : path + "." + std::to_string(++serial);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digest that a download's temporary name stands for ("tmp_<MD5>" or "tmp_<MD5>.<n>"), or "" for
// any other name.
std::string_view DownloadTempDigestOf(std::string_view name) {
  constexpr std::string_view kDownload = "tmp_";
  if (!name.starts_with(kDownload)) return {};
  const std::string_view rest = name.substr(kDownload.size());
  const size_t dot = rest.find('.');
  if (dot != std::string_view::npos && !AllDigits(rest.substr(dot + 1))) return {};
  const std::string_view digest = rest.substr(0, dot);
  return AssetBundleCatalogMgr::IsValidMd5(digest) ? digest : std::string_view();
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

float Megabytes(int64_t bytes) { return static_cast<float>(bytes) * (1.0f / 1048576.0f); }

}  // namespace

AssetBundleFileInfo::~AssetBundleFileInfo() {
  if (unloadOperation) unloadOperation->WaitForCompletion();
  assetBundle.reset();
  ForgetRequest();
  DropStream();
}

// ---- row and names ----

void AssetBundleFileInfo::Import(engine::BinaryReader& reader) {
  index = reader.ReadInt32();
  fileName = reader.ReadString();
  size = reader.ReadInt32();
  md5 = reader.ReadString();
  fileType = reader.ReadByte();
  enscryptType = static_cast<EscryptType>(reader.ReadInt32());
  enscryptParameter = reader.ReadInt32();
  const int32_t depCount = reader.ReadInt32();
  // Every position takes 4 bytes: a count that cannot fit in what is left is refused before anything
  // is reserved for it.
  if (depCount > 0 && static_cast<size_t>(depCount) > reader.remaining() / 4)
    throw engine::BinaryReadError("dependency count " + std::to_string(depCount) + " runs past the end");
  depAssetIndexList.reserve(static_cast<size_t>(std::max(depCount, 0)));
  for (int32_t i = 0; i < depCount; ++i) depAssetIndexList.push_back(reader.ReadInt32());
  const int32_t releaseCount = reader.ReadInt32();
  if (releaseCount > 0 && static_cast<size_t>(releaseCount) > reader.remaining() / 4)
    throw engine::BinaryReadError("release dependency count " + std::to_string(releaseCount) + " runs past the end");
  releaseDepAssetIndexList.reserve(static_cast<size_t>(std::max(releaseCount, 0)));
  for (int32_t i = 0; i < releaseCount; ++i) releaseDepAssetIndexList.push_back(reader.ReadInt32());
}

void AssetBundleFileInfo::Export(engine::BinaryWriter& writer) const {
  writer.WriteInt32(index);
  writer.WriteString(fileName);
  writer.WriteInt32(size);
  writer.WriteString(md5);
  writer.WriteByte(fileType);
  writer.WriteInt32(static_cast<int32_t>(enscryptType));
  writer.WriteInt32(enscryptParameter);
  writer.WriteInt32(static_cast<int32_t>(depAssetIndexList.size()));
  for (int position : depAssetIndexList) writer.WriteInt32(position);
  writer.WriteInt32(static_cast<int32_t>(releaseDepAssetIndexList.size()));
  for (int position : releaseDepAssetIndexList) writer.WriteInt32(position);
}

nlohmann::ordered_json AssetBundleFileInfo::ToJson(const std::vector<std::shared_ptr<AssetBundleFileInfo>>& fileList) const {
  nlohmann::ordered_json json;
  json["index"] = index;
  json["fileName"] = fileName;
  json["size"] = Megabytes(size);
  json["md5"] = md5;
  json["fileType"] = static_cast<int>(fileType);
  json["enscryptType"] = static_cast<int>(enscryptType);
  json["enscryptParameter"] = enscryptParameter;
  if (depAssetIndexList.empty()) return json;
  int64_t depSize = 0;  // rows of sizes near INT_MAX add up past it
  nlohmann::ordered_json deps = nlohmann::ordered_json::array();
  for (int position : depAssetIndexList) {
    const bool inside = position >= 0 && static_cast<size_t>(position) < fileList.size();
    const AssetBundleFileInfo* dep = inside ? fileList[static_cast<size_t>(position)].get() : nullptr;
    const int depBytes = dep ? dep->size : 0;
    depSize += depBytes;
    nlohmann::ordered_json entry;
    entry["index"] = position;
    entry["name"] = dep ? dep->fileName : "";
    entry["size"] = Megabytes(depBytes);
    deps.push_back(std::move(entry));
  }
  json["depSize"] = Megabytes(depSize);
  json["depList"] = std::move(deps);
  return json;
}

std::string AssetBundleFileInfo::GetFileNameWithMd5() const {
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos) {
    engine::Log::Error("GetFileNameWithMd5 is wrong:" + engine::LogSafe(fileName));
    return "";
  }
  std::string name;
  name.reserve(fileName.size() + 5 + md5.size());
  name.append(fileName, 0, dot).append("_md5_").append(md5).append(fileName, dot, std::string::npos);
  return name;
}

std::string AssetBundleFileInfo::GetDepIndexListString() const {
  std::string text;
  for (int position : depAssetIndexList) text += std::to_string(position) + ";";
  return text;
}

AssetBundleFileInfo::FileType AssetBundleFileInfo::SetFileType(const std::string& fileName, const std::string& prefix) {
  struct Rule {
    std::string word;
    FileType type;
  };
  // The order decides: "fish/bundles/fish/" before "fish/", "common" before "lobby/".
  const Rule rules[] = {
      {FileSystemSetting::assetProjLocalPathForDLL, UpdateDLL}, {"login/", Login}, {"fish/bundles/fish/", Fish},
      {"fish/", Room}, {"qv_room_common", Room}, {"sound", Sound}, {"loading/", Loading}, {"common", Common},
      {"lobby/", Lobby}, {"qv_lobby", Lobby}, {"equipment/", Equipment},
  };
  for (const Rule& rule : rules)
    if (StartsWith(fileName, prefix + rule.word)) return rule.type;
  return Unknown;
}

// ---- placement ----

bool AssetBundleFileInfo::IsABExistInDisk() const {
  if (mIsInDisk) return true;
  if (catalog) return catalog->fileExistCache().IsFileExist(*this);
  return Exists(GetDiskFileUrl(md5));
}

bool AssetBundleFileInfo::IsABExistInPkg() const {
  return catalog && catalog->localFileList().count(fileNameWithMd5) > 0;
}

bool AssetBundleFileInfo::IsAssetNeedDwnload() const {
  if (IsABExistInDisk()) return false;
  if (!IsEnscrypted() && IsABExistInPkg()) return false;
  return true;
}

void AssetBundleFileInfo::InitDwnloadStatus() {
  if (!IsAssetNeedDwnload()) dwnloadStatus = EDwnloadStatus::LoadSuccess;
}

std::string AssetBundleFileInfo::GetCacheUrl() { return engine::Application::writableFolder().string() + "/___Cache"; }

std::string AssetBundleFileInfo::GetDiskFileUrl(const std::string& md5) {
  return engine::Application::writableFolder().string() + "/___Cache/" + md5;
}

std::string AssetBundleFileInfo::GetDiskTempFileUrl(const std::string& md5) {
  return engine::Application::writableFolder().string() + "/___Cache/tmp_" + md5;
}

std::string AssetBundleFileInfo::GetPkgFileUrl() const {
  return engine::Application::shippedFolder().string() + "/LocalAssets/" + fileNameWithMd5;
}

std::string AssetBundleFileInfo::GetRemoteUrl() const {
  return FileSystemSetting::GetAssetUrl() + engine::net::UrlPath::Encode(GetFileNameWithMd5());
}

void AssetBundleFileInfo::MakeSureCacheDir() {
  try {
    fs::create_directories(GetCacheUrl());
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

// Atomic writes finish inside their call, so only a download's file can be in use here.
void AssetBundleFileInfo::RemoveTempFiles() {
  engine::files::RemoveAtomicWriteLeftovers(GetCacheUrl());
  std::error_code ec;
  for (fs::directory_iterator it(GetCacheUrl(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string_view digest = DownloadTempDigestOf(name);
    if (digest.empty() || TempWriters().count(std::string(digest)) > 0) continue;
    std::error_code removed;
    fs::remove(it->path(), removed);  // a link goes itself, its target is not touched
    if (removed) engine::Log::Warning("[AssetBundleFileInfo]temporary file not removed:" + engine::LogSafe(it->path().string()));
  }
}

// Written to a new file beside the target, flushed and renamed over it, so a failed write or a
// crash never leaves half a file under a digest's name.
bool AssetBundleFileInfo::WriteSync(const std::string& md5, int offset, int size, const std::vector<uint8_t>& bytes) {
  const std::string path = GetDiskFileUrl(md5);
  const bool inside = offset >= 0 && size >= 0 && static_cast<size_t>(offset) <= bytes.size() &&
                      static_cast<size_t>(size) <= bytes.size() - static_cast<size_t>(offset);
  const char* data = reinterpret_cast<const char*>(bytes.data()) + (inside ? offset : 0);
  if (inside && engine::files::WriteAtomic(path, std::string_view(data, static_cast<size_t>(size)))) return true;
  engine::Log::Error("[AssetBundleFileInfo]File write to disk failed:" + engine::LogSafe(path));
  return false;
}

// ---- download ----

engine::net::HttpRequest* AssetBundleFileInfo::DwnloadStart() {
  if (IsABExistInDisk() || (!IsEnscrypted() && IsABExistInPkg())) {
    dwnloadStatus = EDwnloadStatus::LoadSuccess;
    return nullptr;
  }
  if (IsOpen()) return nullptr;
  if (webRequest) return webRequest.get();
  std::string url = GetRemoteUrl();
  if (IsABExistInPkg()) url = engine::net::FileAddress::Of(GetPkgFileUrl());
  MakeSureCacheDir();
  webRequest = engine::net::HttpRequest::Get(url);
  // An old file under the name is replaced; the new one is created exclusively, never through a
  // link that another program left there.
  tempFileUrl_ = TempFileFor(md5);
  RemoveQuietly(tempFileUrl_);
  webRequest->SetBodyFileNew(tempFileUrl_);
  webRequest->SetDigests(engine::net::DigestMd5);  // hashed on the network side as the bytes arrive
  webRequest->SetFlushBodyFile();  // on the disk before it is moved under its digest's name
  if (FileSystemSetting::webReqTimeout > 0) webRequest->SetTimeout(FileSystemSetting::webReqTimeout);
  webRequest->Send(AssetBundleHttpClients::Next());
  dwnloadStatus = EDwnloadStatus::Loading;
  errorMsg.clear();
  return webRequest.get();
}

void AssetBundleFileInfo::ForgetRequest() {
  if (!webRequest) return;
  webRequest.reset();
  auto it = TempWriters().find(md5);
  if (it != TempWriters().end() && --it->second <= 0) TempWriters().erase(it);
}

void AssetBundleFileInfo::DwnloadUpdate() {
  if (dwnloadStatus == EDwnloadStatus::LoadSuccess || IsOpen() || !webRequest || !webRequest->IsDone()) return;
  FinishRequest();
  ForgetRequest();
}

void AssetBundleFileInfo::FinishRequest() {
  const std::string url = webRequest->Url();
  if (webRequest->Result() != engine::net::HttpResult::Success) {
    dwnloadStatus = EDwnloadStatus::LoadFailed;
    errorMsg = "[AssetBundleFileInfo]dwnload failed:" + engine::LogSafe(url) + ", size=" + std::to_string(size) + ", " +
               engine::LogSafe(webRequest->Error());
    engine::Log::Error(errorMsg);
    return;
  }
  if (!Exists(tempFileUrl_)) {
    dwnloadStatus = EDwnloadStatus::LoadFailed;
    errorMsg = "[AssetBundleFileInfo]dwnload failed file not exist:" + engine::LogSafe(url);
    engine::Log::Error(errorMsg);
    return;
  }
  try {
    if (!VerifyAndStore(url)) return;
    LoadFromDisk();
  } catch (const std::exception& e) {
    dwnloadStatus = EDwnloadStatus::LoadFailed;
    errorMsg = "[AssetBundleFileInfo]dwnload move temp file failed :" + engine::LogSafe(url) +
               ", size=" + std::to_string(size) + ", error=" + engine::LogSafe(e.what());
    engine::Log::Error(errorMsg);
  }
}

bool AssetBundleFileInfo::VerifyAndStore(const std::string& url) {
  const std::string& temp = tempFileUrl_;
  // The request's own digest of the file's bytes: no other request writes this file.
  const std::string digest =
      webRequest->Md5().empty() ? BaseUtil::GetFileMd5FromStream(temp) : Upper(webRequest->Md5());
  if (digest != md5) {
    dwnloadStatus = EDwnloadStatus::LoadFailed;
    errorMsg = "[AssetBundleFileInfo]dwnload file failed MD5 not equal:net" + digest + ", espect=" + engine::LogSafe(md5);
    engine::Log::Error(errorMsg);
    RemoveQuietly(temp);
    return false;
  }
  fs::rename(temp, GetDiskFileUrl(md5));
  if (FileSystemSetting::showAssetDownloadLog)
    engine::Log::Info("[AssetBundleFileInfo]dwnload write file success:" + engine::LogSafe(url) +
                      ", size=" + std::to_string(size));
  dwnloadStatus = EDwnloadStatus::LoadSuccess;
  mIsInDisk = true;
  if (catalog) catalog->fileExistCache().AddMd5(md5);
  return true;
}

void AssetBundleFileInfo::Retry() {
  if (dwnloadStatus != EDwnloadStatus::LoadFailed || retryCount <= 0) return;
  --retryCount;
  engine::Log::Error("retry start: leftCount=" + std::to_string(retryCount) + ", " + engine::LogSafe(fileName));
  DwnloadStart();
  // A record that failed to open (its file is in place) opens again here; nothing else would.
  if (!webRequest && dwnloadStatus == EDwnloadStatus::LoadSuccess) LoadAssetBundle();
}

void AssetBundleFileInfo::CancelLoading() {
  if (dwnloadStatus != EDwnloadStatus::Loading) return;
  if (webRequest) webRequest->Abort();
  ForgetRequest();
  dwnloadStatus = EDwnloadStatus::LoadFailed;
  errorMsg.clear();
}

int AssetBundleFileInfo::GetLoadedSize() const {
  if (webRequest) return static_cast<int>(webRequest->ReceivedBytes());
  if (dwnloadStatus == EDwnloadStatus::LoadSuccess || IsOpen()) return size;
  return 0;
}

// ---- opening ----

void AssetBundleFileInfo::LoadFromDisk() {
  const std::string path = GetDiskFileUrl(md5);
  LoadAssetBundleFromFile(path);
  if (IsOpen() || dwnloadStatus != EDwnloadStatus::LoadFailed) return;
  // Only a cached file that fails its digest is damaged and goes, so a retry downloads it again. A
  // whole file that does not open (a kind without an opener, a file another row shares) stays:
  // downloading it again would give the same bytes.
  if (BaseUtil::GetFileMd5FromStream(path) == md5) return;
  DropStream();
  RemoveQuietly(path);
  mIsInDisk = false;
  if (catalog) catalog->fileExistCache().RemoveMd5(md5);
}

void AssetBundleFileInfo::LoadFromPkg() { LoadAssetBundleFromFile(GetPkgFileUrl()); }

void AssetBundleFileInfo::LoadAssetBundleFromFile(const std::string& localUrl) {
  if (IsOpen()) return;
  try {
    ++profilerAssetBundleLoadedCount;
    std::string why;
    bool hasOpener = true;
    switch (enscryptType) {
      case EscryptType::Null: assetBundle = engine::LoadedBundle::LoadFromFile(localUrl, &why); break;
      case EscryptType::Offset:
        assetBundle = engine::LoadedBundle::LoadFromFile(localUrl, static_cast<uint64_t>(std::max(0, enscryptParameter)), &why);
        break;
      case EscryptType::Xor:
        if (!stream)
          stream = std::make_unique<AssetBundleEncryptStream>(static_cast<uint8_t>(enscryptParameter & 0xFF), localUrl,
                                                              FileMode::Open, FileAccess::Read, FileShare::None, 4096, false);
        assetBundle = engine::LoadedBundle::LoadFromStream(*stream, &why);
        break;
      default: hasOpener = false; break;  // Des has none
    }
    if (assetBundle) return;
    DropStream();
    dwnloadStatus = EDwnloadStatus::LoadFailed;
    errorMsg = "[AssetBundleFileInfo]LoadFromFile failed:" + engine::LogSafe(fileName);
    // No retry opens a kind without an opener: its loads fail once instead of trying again.
    if (!hasOpener) retryCount = 0;
  } catch (const std::exception& e) {
    DropStream();
    engine::Log::Error(engine::LogSafe(e.what()) + ", " + engine::LogSafe(fileName));
  }
}

void AssetBundleFileInfo::LoadAssetBundle() {
  if (IsOpen()) return;
  if (IsABExistInDisk()) {
    LoadFromDisk();
    return;
  }
  if (!IsEnscrypted() && IsABExistInPkg()) {
    LoadFromPkg();
    return;
  }
  DwnloadStart();
}

// ---- loading ----

void AssetBundleFileInfo::LoadAllDependencies() {
  LoadAssetBundle();
  for (AssetBundleFileInfo* dep : depList) dep->LoadAssetBundle();
}

bool AssetBundleFileInfo::IsAllDependenciesLoaded() const {
  if (!IsOpen()) return false;
  for (const AssetBundleFileInfo* dep : depList)
    if (!dep->IsOpen()) return false;
  return true;
}

int AssetBundleFileInfo::PollStep() {
  DwnloadUpdate();
  int failed = dwnloadStatus == EDwnloadStatus::LoadFailed ? 1 : 0;
  for (AssetBundleFileInfo* dep : depList) {
    dep->DwnloadUpdate();
    if (dep->dwnloadStatus == EDwnloadStatus::LoadFailed) ++failed;
  }
  return failed;
}

engine::LoadedBundle* AssetBundleFileInfo::LoadSync() {
  CancelRelease();
  if (IsAllDependenciesLoaded()) return assetBundle.get();
  LoadAllDependencies();
  if (IsAllDependenciesLoaded()) return assetBundle.get();
  // Wall time: the frame clock does not move while the main thread waits here.
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    if (waited.count() > FileSystemSetting::abDownloadWaitTimeForSync) {
      engine::Log::Error("LoadSync failed: use time more then 10 seconds, " + engine::LogSafe(fileName));
      break;
    }
    AssetBundleHttpClients::Pump();
    if (PollStep() > 0 || IsAllDependenciesLoaded()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return IsOpen() ? assetBundle.get() : nullptr;
}

std::shared_ptr<AssetBundleFileInfo> AssetBundleFileInfo::Share(AssetBundleFileInfo* info) {
  std::shared_ptr<AssetBundleFileInfo> kept = info->weak_from_this().lock();
  if (kept) return kept;
  return std::shared_ptr<AssetBundleFileInfo>(info, [](AssetBundleFileInfo*) {});  // not shared: the caller owns it
}

engine::Task<engine::LoadedBundle*> AssetBundleFileInfo::LoadAsync() { return LoadAsyncOf(Share(this)); }

void AssetBundleFileInfo::Detach() {
  catalog = nullptr;
  depList.clear();
  releaseDepList.clear();
  mDetached = true;
}

bool AssetBundleFileInfo::AnyFailedWithoutRetries() const {
  auto spent = [](const AssetBundleFileInfo* info) {
    return info->dwnloadStatus == EDwnloadStatus::LoadFailed && info->retryCount <= 0;
  };
  if (spent(this)) return true;
  for (const AssetBundleFileInfo* dep : depList)
    if (spent(dep)) return true;
  return false;
}

engine::Task<engine::LoadedBundle*> AssetBundleFileInfo::LoadAsyncOf(std::shared_ptr<AssetBundleFileInfo> self) {
  self->CancelRelease();
  if (self->IsAllDependenciesLoaded()) co_return self->assetBundle.get();
  self->LoadAllDependencies();
  if (self->IsAllDependenciesLoaded()) co_return self->assetBundle.get();
  const double start = engine::Time::realtimeSinceStartup();
  for (;;) {
    if (engine::Time::realtimeSinceStartup() - start > FileSystemSetting::abDownloadWaitTimeForAsync) break;
    if (self->PollStep() == 0) {
      if (self->IsAllDependenciesLoaded()) break;
      co_await engine::wait::NextFrame();
      if (self->mDetached) break;
      continue;
    }
    if (self->dwnloadStatus == EDwnloadStatus::LoadFailed) self->Retry();
    for (AssetBundleFileInfo* dep : self->depList)
      if (dep->dwnloadStatus == EDwnloadStatus::LoadFailed) dep->Retry();
    co_await engine::wait::NextFrame();
    if (self->mDetached || self->AnyFailedWithoutRetries()) break;
  }
  co_return self->IsOpen() && !self->mDetached ? self->assetBundle.get() : nullptr;
}

// A failed record ends the wait too: it would never open without a retry, and a waiting routine
// (a scene load) then reports the failure instead of waiting for ever. So does a row whose catalog
// is gone.
bool AssetBundleFileInfo::keepWaiting() {
  if (mDetached || PollStep() > 0) return false;
  return !IsAllDependenciesLoaded();
}

float AssetBundleFileInfo::percent() const {
  auto loaded = [](const AssetBundleFileInfo* info) {
    return info->webRequest ? static_cast<int64_t>(info->webRequest->ReceivedBytes()) : int64_t{info->size};
  };
  int64_t done = loaded(this);
  int64_t total = size;
  for (const AssetBundleFileInfo* dep : depList) {
    done += loaded(dep);
    total += dep->size;
  }
  if (total == 0) return 1.0f;
  return static_cast<float>(done) / static_cast<float>(total);
}

// ---- release ----

void AssetBundleFileInfo::CancelRelease() {
  auto cancel = [](AssetBundleFileInfo* info) {
    info->isWaitingRelease = false;
    if (!info->unloadOperation) return;
    info->unloadOperation->WaitForCompletion();
    info->unloadOperation.reset();
    info->assetBundle.reset();
    info->DropStream();
  };
  cancel(this);
  for (AssetBundleFileInfo* dep : releaseDepList) cancel(dep);
}

void AssetBundleFileInfo::DropStream() {
  if (!stream) return;
  try {
    stream->Close();
  } catch (const std::exception& e) {
    engine::Log::Error(engine::LogSafe(e.what()) + ", " + engine::LogSafe(fileName));
  }
  stream.reset();
}

void AssetBundleFileInfo::Unload() {
  if (unloadOperation) {
    unloadOperation->WaitForCompletion();
    unloadOperation.reset();
  }
  isWaitingRelease = false;
  refCount = 0;
  if (assetBundle) {
    assetBundle->Unload(true);
    assetBundle.reset();
  }
  AbortDownload();
  DropStream();
}

// The download is gone with its request; a later load starts a new one.
void AssetBundleFileInfo::AbortDownload() {
  if (!webRequest) return;
  webRequest->Abort();
  ForgetRequest();
  if (dwnloadStatus == EDwnloadStatus::Loading) dwnloadStatus = EDwnloadStatus::Null;
}

std::shared_ptr<engine::BundleUnloadOperation> AssetBundleFileInfo::UnloadAsync() {
  isWaitingRelease = false;
  refCount = 0;
  if (assetBundle && assetBundle->IsLoaded()) {
    unloadOperation = assetBundle->UnloadAsync(true);
    assetBundle.reset();
  }
  AbortDownload();
  DropStream();
  return unloadOperation;
}

}  // namespace Vantor
