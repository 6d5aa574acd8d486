// Set-up flow of the package stream (LoadFileSystem, on the caller's host):
//   mark "LoadFileSystem"; initialise the manager once with KessaLogger; read "__VerifyAsset";
//   start the four outer routines on FileSystemMgr in the order default, code, sound, video (each
//   looks its package up, creates and sets it up when missing, then updates it); wait for them in
//   that order; prune the default package's cache; end the mark.
// Update of one package: up to 5 version requests, the lost window after the fifth failure; then up
// to 5 manifest updates to that version, the lost window after the fifth failure; then done.
// Request side: loads from the default package record their handles under the key and make the key a
// main key; a text asset's handle is released at once. A level change releases every key that is
// neither main nor global.
// Scenes: a loader whose routine runs on FileSystemMgr and waits for the package's scene handle.
// Downloads: the start form over everything missing, the plain form fed by keys and lists.
// Background download: passes over everything the default package misses, each one only while the
// device can reach the internet, a failed one followed by a pause before the next.
#include "Scripts/Oltrave/FileSystem/Kessa/KessaStream.h"

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/Base/BaseUtil.h"
#include "Scripts/Oltrave/Base/PerformanceRecorder.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaStartDwnloader.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/RemoteServices.h"
#include "engine/io/Log.h"
#include "engine/io/Prefs.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/Manager.h"
#include "engine/kessa/ShippedFileList.h"
#include "engine/kessa/VersionRequest.h"
#include "engine/player/Application.h"
#include "engine/player/Time.h"

namespace Vantor {

struct KessaStream::PackageTraits {
  std::string name;
  const char* innerMark;
  const char* updateMark;
  const char* word;  // opens the package's update lines
  const char* innerFinished;
  const char* updateFinished;
  int checkLevel;  // the manager's middle level unless the package asks for more
  bool keepExtension;
};

const KessaStream::PackageTraits& KessaStream::Traits(const std::string& name) {
  static const PackageTraits table[] = {
      {DEFAULT_PACKAGE_NAME, "InitPackage_Default", "UpdatePackageManifest_Default", "Default",
       "KessaStream InitPackage_Default finished", "KessaStream UpdatePackageManifest_Default finished", 1, false},
      {CSHARP_PACKAGE_NAME, "InitPackage_DLL", "AOT_Start UpdatePackageManifest", "Csharp",
       "KessaStream InitPackage_DLL finished", "KessaStream UpdatePackageManifest_DLL finished", 2, false},
      {SOUND_PACKAGE_NAME, "InitPackage_Sound", "SoundEngine UpdatePackageManifest", "Sound",
       "KessaStream InitPackage_Sound finished", "KessaStream UpdatePackageManifest_Sound finished", 1, true},
      {VIDEO_PACKAGE_NAME, "InitPackage_Video", "Video UpdatePackageManifest", "Video",
       "KessaStream InitPackage_Video finished", "KessaStream UpdatePackageManifest_Video finished", 1, true},
  };
  for (const PackageTraits& traits : table)
    if (traits.name == name) return traits;
  return table[0];
}

void KessaStream::KessaLogger::Log(std::string_view) {}
void KessaStream::KessaLogger::Warning(std::string_view message) { engine::Log::Warning(message); }
void KessaStream::KessaLogger::Error(std::string_view message) { engine::Log::Error(message); }
void KessaStream::KessaLogger::Exception(const std::exception& exception) { engine::Log::Exception(exception); }

void KessaStream::HandleInfo::AddHandle(AssetHandle handle) {
  handleTimeDic[handle.get()] = static_cast<float>(engine::Time::realtimeSinceStartup());
  handleList.push_back(std::move(handle));
}

KessaStream::KessaStream(bool isEditorSimulate) : mIsEditorSimulate(isEditorSimulate) {}

engine::Routine KessaStream::LoadFileSystem() {
  PerformanceRecorder::Begin("LoadFileSystem");
  if (!kessa::Manager::IsSetUp()) {
    kessa::Manager::Setup(std::make_shared<KessaLogger>());
    kessa::ShippedFileList::LoadAll();
  }
  if (engine::Prefs::HasKey("__VerifyAsset")) mVerifyAsset = engine::Prefs::GetInt("__VerifyAsset", -1);

  FileSystemMgr* host = FileSystemMgr::Get();
  if (!host) {
    engine::Log::Error("KessaStream LoadFileSystem: no FileSystemMgr (the root object is missing)");
    PerformanceRecorder::End();
    co_return;
  }
  mDefaultInitCoroutine = host->StartGlobalCoroutine(InitPackageOuter(DEFAULT_PACKAGE_NAME));
  mCSharpInitCoroutine = host->StartGlobalCoroutine(InitPackageOuter(CSHARP_PACKAGE_NAME));
  mSoundInitCoroutine = host->StartGlobalCoroutine(InitPackageOuter(SOUND_PACKAGE_NAME));
  mVideoInitCoroutine = host->StartGlobalCoroutine(InitPackageOuter(VIDEO_PACKAGE_NAME));
  // The facade (and this stream with it) can be destroyed while the packages come up: from here on
  // only copies taken now are used.
  std::vector<engine::RoutineHandle> setups{mDefaultInitCoroutine, mCSharpInitCoroutine, mSoundInitCoroutine,
                                            mVideoInitCoroutine};
  engine::Routine rest = PruneDefaultCache(std::move(setups), mDefaultPackage);
  co_await std::move(rest);
}

engine::Routine KessaStream::PruneDefaultCache(std::vector<engine::RoutineHandle> setups,
                                               std::shared_ptr<kessa::Package> defaultPackage) {
  for (engine::RoutineHandle& setup : setups) co_await setup;
  if (defaultPackage) {
    auto prune = defaultPackage->PruneCache();
    if (prune) co_await *prune;
  }
  PerformanceRecorder::End();
}

engine::Routine KessaStream::InitPackageOuter(std::string name) {
  std::shared_ptr<kessa::Package> package = kessa::Manager::FindPackage(name);
  FileSystemMgr* host = FileSystemMgr::Get();
  if (!host) co_return;
  if (!package) {
    co_await host->StartGlobalCoroutine(InitPackageInner(name));
  } else if (name == DEFAULT_PACKAGE_NAME) {
    mDefaultPackage = package;
  }
  host = FileSystemMgr::Get();
  if (!host) co_return;
  co_await host->StartGlobalCoroutine(UpdatePackageManifest(name));
}

engine::Routine KessaStream::InitPackageInner(std::string name) {
  const PackageTraits& traits = Traits(name);
  PerformanceRecorder::Begin(traits.innerMark);
  std::shared_ptr<kessa::Package> package = kessa::Manager::AddPackage(name);
  if (name == DEFAULT_PACKAGE_NAME && package) {
    mDefaultPackage = package;
    kessa::Manager::UseAsDefault(package);
  }
  if (package) {
    kessa::SetupOptions options;
    options.shippedFiles = std::make_shared<kessa::ShippedFileList>();
    options.remote = std::make_shared<RemoteServices>(BaseAppSetting::GetChannelName());
    options.resumeThreshold = 5242880;
    options.checkLevel = traits.checkLevel;
    // Passed on as it is: the manager treats a level it does not know as its highest.
    if (mVerifyAsset != -1) options.checkLevel = mVerifyAsset;
    options.keepExtension = traits.keepExtension;
    options.minBytesPerSecond = FileSystemSetting::downloadMinBytesPerSecond;
    options.minSpeedSeconds = FileSystemSetting::downloadMinSpeedSeconds;
    auto setup = package->Setup(std::move(options));
    if (setup) co_await *setup;
  }
  engine::Log::Info(traits.innerFinished);
  PerformanceRecorder::End();
}

engine::Routine KessaStream::ShowLostAndWait() {
  FileSystemMgr* host = FileSystemMgr::Get();
  engine::Ref<INetStateWindow> window = host ? host->netStateWindow : engine::Ref<INetStateWindow>();
  if (!window) {
    engine::Log::Error("KessaStream: no network-state window to report the failure");
    co_return;
  }
  window->ShowNetStateLost();
  // A plain loop, not co_await wait::While(lambda): g++ 12 destroys a temporary built inside a
  // co_await expression twice, and the lambda's copy of the reference would be dropped twice.
  while (window && window->IsNetStateDialogVisible()) co_await engine::wait::NextFrame();
}

engine::Routine KessaStream::UpdatePackageManifest(std::string name) {
  const PackageTraits& traits = Traits(name);
  const std::string word = traits.word;
  PerformanceRecorder::Begin(traits.updateMark);
  std::shared_ptr<kessa::Package> package = kessa::Manager::FindPackage(name);
  if (!package) {
    PerformanceRecorder::End();
    co_return;
  }
  std::string version;
  for (int i = 0;;) {
    auto request = package->FetchLatestVersion(true, 60);
    co_await *request;
    if (request->succeeded()) {
      version = request->version();
      engine::Log::Info(word + " package version update success！" + version);
      break;
    }
    engine::Log::Error(word + " package version update failed");
    if (++i < 5) continue;
    co_await ShowLostAndWait();
    break;
  }
  for (int i = 0;;) {
    auto update = package->ActivateVersion(version, 60);
    co_await *update;
    if (update->succeeded()) {
      engine::Log::Info(word + " package manifest update success！" + version);
      break;
    }
    engine::Log::Error(word + " package manifest update failed.");
    if (++i < 5) continue;
    co_await ShowLostAndWait();
    break;
  }
  engine::Log::Info(traits.updateFinished);
  PerformanceRecorder::End();
}

std::string KessaStream::GetPackageVersion(const std::string& pkgName) const {
  auto package = kessa::Manager::FindPackage(pkgName);
  return package ? package->activeVersion() : "";
}

std::string KessaStream::GetAllVersion() {
  return GetPackageVersion(DEFAULT_PACKAGE_NAME) + GetPackageVersion(CSHARP_PACKAGE_NAME) +
         GetPackageVersion(SOUND_PACKAGE_NAME) + GetPackageVersion(VIDEO_PACKAGE_NAME);
}

std::optional<std::string> KessaStream::GetNetCheckUrl() {
  return FileSystemSetting::GetCDN() + BaseAppSetting::GetChannelName() + "/" + BaseAppSetting::GetLocalVersion() +
         "/PackageManifest_DefaultPackage.version" + BaseUtil::TimeStamp();
}

void KessaStream::UnloadPackage(const std::string& pkgName) {
  if (auto package = kessa::Manager::FindPackage(pkgName)) package->UnloadEverything();
}

void KessaStream::UnloadALL() {
  for (const char* name : {DEFAULT_PACKAGE_NAME, CSHARP_PACKAGE_NAME, SOUND_PACKAGE_NAME, VIDEO_PACKAGE_NAME})
    UnloadPackage(name);
}

// ---- request side ----

void KessaStream::AddHandle(const std::string& key, AssetHandle handle) {
  auto [it, inserted] = mLoadedAssetHandleDic.try_emplace(key);
  if (inserted) mLoadedOrderAt[key] = mLoadedOrder.insert(mLoadedOrder.end(), key);
  it->second.handleList.push_back(std::move(handle));
}

void KessaStream::AddMainAssetKey(std::string key) { mMainAssetKeys.insert(std::move(key)); }
void KessaStream::AddGlobalAssetKey(std::string key) { mGlobalAssetKey.insert(std::move(key)); }
void KessaStream::ClearMainAssetKeys() { mMainAssetKeys.clear(); }

namespace {
// Loads go to the default package; before it exists they fail like a missing location.
AssetHandle LoadFrom(const std::shared_ptr<kessa::Package>& package, const std::string& key, const engine::Type& type,
                     bool async) {
  if (!package) {
    auto failed = std::make_shared<kessa::AssetLoad>(KessaStream::DEFAULT_PACKAGE_NAME, key, type);
    failed->Fail("the default package is not set up yet");
    return failed;
  }
  return async ? package->OpenAssetAsync(key, type, 0) : package->OpenAsset(key, type);
}
}  // namespace

AssetHandle KessaStream::LoadAssetSync(std::string key) {
  AddMainAssetKey(key);
  AssetHandle handle = LoadFrom(mDefaultPackage, key, engine::Asset::StaticType(), false);
  AddHandle(key, handle);
  return handle;
}

AssetHandle KessaStream::LoadAssetAsync(std::string key) {
  AddMainAssetKey(key);
  AssetHandle handle = LoadFrom(mDefaultPackage, key, engine::Asset::StaticType(), true);
  AddHandle(key, handle);
  return handle;
}

AssetHandle KessaStream::LoadAssetSync(std::string key, const engine::Type& type) {
  AddMainAssetKey(key);
  AssetHandle handle = LoadFrom(mDefaultPackage, key, type, false);
  if (handle && !handle->error().empty()) engine::Log::Error("LoadAssetSync error: " + key);
  AddHandle(key, handle);
  return handle;
}

AssetHandle KessaStream::LoadAssetAsync(std::string key, const engine::Type& type) {
  AddMainAssetKey(key);
  AssetHandle handle = LoadFrom(mDefaultPackage, key, type, true);
  AddHandle(key, handle);
  return handle;
}

engine::Ref<engine::Asset> KessaStream::GetAsset(std::string key, const engine::Type& type) {
  if (&type != &engine::TextAsset::StaticType()) return GetAssetManaged(std::move(key), type);
  // A text asset outlives its handle: take it out and release the handle at once.
  AssetHandle handle = LoadAssetSync(key, type);
  if (!handle) return {};
  engine::Ref<engine::Asset> asset = handle->asset();
  handle->Release();
  return asset;
}

engine::Ref<engine::Asset> KessaStream::GetAssetManaged(std::string key, const engine::Type& type) {
  AddMainAssetKey(key);
  AssetHandle handle = LoadFrom(mDefaultPackage, key, type, false);
  AddHandle(key, handle);
  return handle->asset();
}

engine::Task<engine::Ref<engine::Asset>> KessaStream::GetAssetAsync(std::string key, const engine::Type& type) {
  (void)key;
  (void)type;
  return engine::Task<engine::Ref<engine::Asset>>::FromResult(engine::Ref<engine::Asset>());
}

engine::Ref<engine::TextAsset> KessaStream::GetLuaAsset(std::string key) {
  return GetAsset<engine::TextAsset>(key + "_bytes");
}

bool KessaStream::CheckAddressValid(std::string key) { return kessa::Manager::HasLocation(key); }

void KessaStream::RemoveMainAsset(std::string key) {
  auto it = mLoadedAssetHandleDic.find(key);
  if (it == mLoadedAssetHandleDic.end()) return;
  for (const AssetHandle& handle : it->second.handleList) {
    if (!handle || !handle->isValid()) continue;
    handle->Release();
    engine::Log::Info("kessa RemoveMainAsset:" + key);
  }
  mLoadedAssetHandleDic.erase(it);
  if (auto at = mLoadedOrderAt.find(key); at != mLoadedOrderAt.end()) {
    mLoadedOrder.erase(at->second);
    mLoadedOrderAt.erase(at);
  }
  mMainAssetKeys.erase(key);
}

void KessaStream::LevelStartReleaseUnused() {
  std::vector<std::string> unused;
  for (const std::string& key : mLoadedOrder)
    if (!mGlobalAssetKey.count(key) && !mMainAssetKeys.count(key)) unused.push_back(key);
  if (!unused.empty()) {
    for (const std::string& key : unused) RemoveMainAsset(key);
    engine::Log::Info("Kessu ClearMainAssetKeys:remove=" + std::to_string(unused.size()) +
                      ", left=" + std::to_string(mLoadedAssetHandleDic.size()));
  }
  ReleaseUnused();
}

void KessaStream::ReleaseUnused() {
  if (mDefaultPackage) mDefaultPackage->FreeUnreferenced();
}

// ---- scenes ----

std::shared_ptr<AsyncSceneLoader> KessaStream::LoadSceneAsync(std::string key) {
  auto loader = std::make_shared<AsyncKessaSceneLoader>();
  FileSystemMgr* host = FileSystemMgr::Get();
  if (!host) {
    // Nothing would ever end the wait: finish the loader instead of leaving its waiter stuck.
    engine::Log::Error("LoadSceneAsync: no FileSystemMgr (the root object is missing), scene:" + key);
    loader->isLoading = false;
    return loader;
  }
  host->StartGlobalCoroutine(CoLoadScene(loader, std::move(key), mDefaultPackage));
  return loader;
}

engine::Routine KessaStream::CoLoadScene(std::shared_ptr<AsyncKessaSceneLoader> sceneLoader, std::string key,
                                         std::shared_ptr<kessa::Package> package) {
  if (key.empty()) {
    engine::Log::Error("Scene info not found:" + key);
    sceneLoader->isLoading = false;
    co_return;
  }
  std::shared_ptr<kessa::PackageSceneLoad> handle;
  if (package) {
    handle = package->OpenScene(key, 0);
  } else {
    handle = std::make_shared<kessa::PackageSceneLoad>(DEFAULT_PACKAGE_NAME, key);
    handle->Fail("the default package is not set up yet");
  }
  sceneLoader->sceneHandle = handle;
  co_await handle;
  engine::Log::Info("Scene name is " + handle->sceneName());
  if (handle->status() == kessa::OpStatus::Failed)
    engine::Log::Error("Scene load failed:" + key + ", error: " + handle->error());
  sceneLoader->isLoading = false;
}

// ---- downloads ----

std::shared_ptr<FileListDwnloader> KessaStream::GetStartDwnloader() { return std::make_shared<KessaStartDwnloader>(*this); }
std::shared_ptr<FileListDwnloader> KessaStream::GetDwnloader() { return std::make_shared<KessaDwnloader>(*this); }


namespace {
bool Unreachable() { return engine::Application::networkReach() == engine::NetworkReach::None; }
}  // namespace

engine::Routine KessaStream::CoStartBackgroundLoading(std::function<void(AssetBundleListDwnloader&)> collectNextRoomFish) {
  (void)collectNextRoomFish;
  for (;;) {
    while (Unreachable()) co_await engine::wait::NextFrame();
    std::shared_ptr<kessa::DownloadJob> job = kessa::Manager::DownloadMissing(10, 3, 60);
    std::string error = "the default package is not set up";
    if (job) {
      job->Start();
      co_await job;
      if (job->status() != kessa::OpStatus::Failed) co_return;
      error = job->error();
    }
    engine::Log::Error("Background loading failed, error: " + error);
    // A pass that failed at once would fail again at once: pause so a dead server is not hammered.
    co_await engine::wait::RealSeconds(FileSystemSetting::backgroundLoadRetryWait);
  }
}

}  // namespace Vantor
