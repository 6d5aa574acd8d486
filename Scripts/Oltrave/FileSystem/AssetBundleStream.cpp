// Requests: a key goes through the asset index to its bundle ("<bundle>.assetbundle", lower case,
// in the catalog) and its name inside it; the bundle loads synchronously (gets) or asynchronously
// (asynchronous gets) with its dependencies, and the key is marked main so the next release keeps
// the bundle (not for a text asset got synchronously: it is taken out at once).
// Scenes: a routine on the asset-system host loads the scene bundle, waits on its record, then
// loads the bundle's first scene by name.
// Background download: two seconds after the start, the categories of the level (lobby: Common,
// Lobby, Room, Fish, Equipment; fish room: Room, Common, Equipment) are handed to a one-worker
// downloader without a master, a frame's pause every 50 catalog entries; then it downloads.
#include "Scripts/Oltrave/FileSystem/AssetBundleStream.h"

#include <cctype>

#include "Scripts/Oltrave/Base/BaseUtil.h"
#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "engine/bundle/BundleAssetRequest.h"
#include "engine/core/TextAsset.h"
#include "engine/io/Log.h"
#include "engine/player/Application.h"

namespace Vantor {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for non-ASCII bytes.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool HasEntry(const std::weak_ptr<AssetBundleCatalogMgr>& catalog, size_t position) {
  const std::shared_ptr<AssetBundleCatalogMgr> rows = catalog.lock();
  return rows && position < rows->infoList().size();
}

// The row a load opened, while its catalog is still there: a catalog keeps every row it has read
// (a later catalog load that renames a row's file only re-points the name), so the pointer holds
// exactly as long as the catalog. The catalog itself is held only for the check.
std::shared_ptr<AssetBundleFileInfo> OpenedRowOf(const std::weak_ptr<AssetBundleCatalogMgr>& catalog,
                                                 AssetBundleFileInfo* opened) {
  const std::shared_ptr<AssetBundleCatalogMgr> rows = catalog.lock();
  return rows && opened && opened->IsOpen() ? AssetBundleFileInfo::Share(opened) : nullptr;
}

std::shared_ptr<AssetBundleListDwnloader> NewDownloader(int threads, bool background, bool master) {
  auto downloader = std::make_shared<AssetBundleListDwnloader>();
  AssetBundleListDwnloader::ConfigInfo config;
  config.threadCount = threads;
  config.isBackgroundLoading = background;
  config.enableMasterThread = master;
  downloader->SetConfigInfo(config);
  return downloader;
}

}  // namespace

AssetBundleCatalogMgr* AssetBundleStream::catalogMgr() {
  if (!mCatalogMgr) mCatalogMgr = std::make_shared<AssetBundleCatalogMgr>();
  return mCatalogMgr.get();
}

std::weak_ptr<AssetBundleCatalogMgr> AssetBundleStream::catalogLife() {
  catalogMgr();
  return mCatalogMgr;
}

// The result is lower case to match the catalog's names: a bundle "Main/Window" becomes
// "main/window.assetbundle". Callers test for "" before they search the catalog.
std::string AssetBundleStream::CatalogNameOf(const std::string& key) const {
  const BundleAssetInfo* row = mBundleAssets ? mBundleAssets->GetStreamName(key) : nullptr;
  return row ? Lower(row->bundleName + EXT) : "";
}

engine::Routine AssetBundleStream::LoadFileSystem() { return catalogMgr()->LoadFileSystem(); }

void AssetBundleStream::UnloadALL() { catalogMgr()->UnloadAllAssetBundle(); }

// The loaded-bundle counter is static, so resetting it here affects more than this stream.
void AssetBundleStream::ClearMainAssetKeys() {
  catalogMgr()->ClearMainAssetKeys();
  AssetBundleFileInfo::profilerAssetBundleLoadedCount = 0;
}

// ---- gets ----

engine::Ref<engine::Asset> AssetBundleStream::GetAsset(std::string key, const engine::Type& type) {
  // Types are compared by address: a get for exactly TextAsset leaves its key unmarked, while a
  // get for another type, even one derived from TextAsset, marks it.
  return GetAssetManaged(key, type, &type != &engine::TextAsset::StaticType());
}

engine::Ref<engine::Asset> AssetBundleStream::GetAssetManaged(const std::string& key, const engine::Type& type,
                                                              bool addToMainAsset) {
  const BundleAssetInfo* row = mBundleAssets ? mBundleAssets->GetStreamName(key) : nullptr;
  if (!row) return {};
  const std::string name = row->name;
  const std::string catalogName = row->bundleName + EXT;
  if (addToMainAsset) AddMainAssetKey(key);
  AssetBundleFileInfo* info = catalogMgr()->LoadAssetBundleSync(catalogName);
  if (!info || !info->assetBundle) return {};
  return info->assetBundle->LoadAsset(name, type);
}

engine::Task<engine::Ref<engine::Asset>> AssetBundleStream::LoadAsync(engine::Task<AssetBundleFileInfo*> open,
                                                                      std::weak_ptr<AssetBundleCatalogMgr> catalog,
                                                                      std::string name, const engine::Type* type) {
  AssetBundleFileInfo* opened = co_await open;
  const std::shared_ptr<AssetBundleFileInfo> info = OpenedRowOf(catalog, opened);
  if (!info) co_return engine::Ref<engine::Asset>();
  std::shared_ptr<engine::BundleAssetRequest> request = info->assetBundle->LoadAssetAsync(name, *type);
  while (!request->isDone()) co_await engine::wait::NextFrame();
  if (info->detached()) co_return engine::Ref<engine::Asset>();  // its stream was replaced
  engine::Ref<engine::Asset> asset = request->asset();
  if (!asset || !asset->GetType().Is(*type)) co_return engine::Ref<engine::Asset>();
  co_return asset;
}

engine::Task<engine::Ref<engine::Asset>> AssetBundleStream::GetAssetAsync(std::string key, const engine::Type& type) {
  const BundleAssetInfo* row = mBundleAssets && !key.empty() ? mBundleAssets->GetStreamName(key) : nullptr;
  if (!row) return engine::Task<engine::Ref<engine::Asset>>::FromResult(engine::Ref<engine::Asset>());
  const std::string name = row->name;
  const std::string catalogName = row->bundleName + EXT;
  AddMainAssetKey(key);
  return LoadAsync(catalogMgr()->LoadAssetBundleAsync(catalogName), catalogLife(), name, &type);
}

// Lua gets skip the index: they go to one fixed bundle, the key is used unchanged as the asset
// name, and it is not marked main.
engine::Ref<engine::TextAsset> AssetBundleStream::GetLuaAsset(std::string key) {
  AssetBundleFileInfo* info = catalogMgr()->LoadAssetBundleSync("lua.assetbundle");
  if (!info || !info->assetBundle) return {};
  return info->assetBundle->LoadAsset<engine::TextAsset>(key);
}

// Answers from the index and the catalog without loading the bundle, so true means that the key's
// bundle is listed, not that the asset was found inside it. The task is already finished.
engine::Task<bool> AssetBundleStream::IsAssetExistsAsync(std::string key) {
  const std::string catalogName = CatalogNameOf(key);
  if (catalogName.empty()) return engine::Task<bool>::FromResult(false);
  return engine::Task<bool>::FromResult(catalogMgr()->FindInfo(catalogName) != nullptr);
}

AssetBundleFileInfo* AssetBundleStream::GetAssetBundleFileInfo(std::string key) {
  const std::string catalogName = CatalogNameOf(key);
  return catalogName.empty() ? nullptr : catalogMgr()->FindInfo(catalogName);
}

// ---- keys and releases ----

void AssetBundleStream::LevelStartReleaseUnused() { catalogMgr()->ReleaseUnused(); }
void AssetBundleStream::ReleaseUnused() { catalogMgr()->ReleaseUnused(); }
void AssetBundleStream::RemoveMainAsset(std::string key) { catalogMgr()->RemoveMainAssetKey(key); }

void AssetBundleStream::AddMainAssetKey(std::string key) {
  const BundleAssetInfo* row = mBundleAssets ? mBundleAssets->GetStreamName(key) : nullptr;
  if (row) catalogMgr()->AddMainAssetKey(key, row->bundleName + EXT);
}

void AssetBundleStream::AddGlobalAssetKey(std::string key) {
  const BundleAssetInfo* row = mBundleAssets ? mBundleAssets->GetStreamName(key) : nullptr;
  if (row) catalogMgr()->AddGlobalAssetKey(key, row->bundleName + EXT);
}

void AssetBundleStream::LoadBundleAssets() {
  // The old index is replaced first, so row pointers obtained from it become invalid, and a failed
  // load leaves an empty index in which no key is found.
  mBundleAssets = std::make_unique<BundleAssets>();
  AssetBundleFileInfo* info = catalogMgr()->LoadAssetBundleSync("Bundles.assetbundle");
  if (!info || !info->assetBundle) return;
  engine::Ref<engine::TextAsset> index = info->assetBundle->LoadAsset<engine::TextAsset>("bundle_assets_binary");
  if (index) mBundleAssets->LoadBinary(index.get());
}

// ---- names and downloaders ----

std::string AssetBundleStream::Path(const std::string& streamName) {
  return engine::Application::writableFolder().string() + "/" + streamName + EXT;
}

std::string AssetBundleStream::GetIconStreamName(const std::string& key) {
  if (key.empty()) return "";
  try {
    return BaseUtil::MD5Service(Lower(key));
  } catch (const std::exception& e) {
    engine::Log::Info(engine::LogSafe(e.what()));
    return key;
  }
}

std::shared_ptr<FileListDwnloader> AssetBundleStream::GetStartDwnloader() { return std::make_shared<AssetBundleListDwnloader>(); }
std::shared_ptr<FileListDwnloader> AssetBundleStream::GetDwnloader() { return std::make_shared<AssetBundleListDwnloader>(); }

std::shared_ptr<FileListDwnloader> AssetBundleStream::GetABDwnloader(std::string groupName) {
  // operator[] makes an empty slot for a new group and the reference fills it, so later calls with
  // the same group get the same downloader.
  std::shared_ptr<AssetBundleListDwnloader>& downloader = mABDownloader[groupName];
  if (!downloader) downloader = NewDownloader(3, false, true);
  return downloader;
}

std::optional<std::string> AssetBundleStream::GetNetCheckUrl() {
  return FileSystemSetting::GetAssetUrl() + FileSystemSetting::GetFileSystemNameMd5Runtime() + BaseUtil::TimeStamp();
}

// ---- scenes ----

std::shared_ptr<AsyncSceneLoader> AssetBundleStream::LoadSceneAsync(std::string key) {
  auto loader = std::make_shared<AsyncBundleSceneLoader>();
  _LoadSceneAsync(loader, std::move(key));
  return loader;
}

void AssetBundleStream::_LoadSceneAsync(std::shared_ptr<AsyncBundleSceneLoader> sceneLoader, std::string key) {
  const BundleAssetInfo* row = mBundleAssets ? mBundleAssets->GetStreamName(key) : nullptr;
  const std::string catalogName = row ? row->bundleName + EXT : "";
  if (row) AddMainAssetKey(key);
  FileSystemMgr* host = FileSystemMgr::Get();
  if (!host) {
    engine::Log::Error("LoadSceneAsync: no FileSystemMgr (the root object is missing), scene:" + engine::LogSafe(key));
    sceneLoader->isLoading = false;
    return;
  }
  if (catalogName.empty()) {
    sceneLoader->isLoading = false;
    return;
  }
  AssetBundleFileInfo* found = catalogMgr()->LoadScene(catalogName);
  std::shared_ptr<AssetBundleFileInfo> info = found ? AssetBundleFileInfo::Share(found) : nullptr;
  host->StartGlobalCoroutine(CoLoadScene(sceneLoader, std::move(key), std::move(info)));
}

engine::Routine AssetBundleStream::CoLoadScene(std::shared_ptr<AsyncBundleSceneLoader> sceneLoader, std::string key,
                                               std::shared_ptr<AssetBundleFileInfo> info) {
  sceneLoader->mMainAssetLoader = info;
  if (info) {
    co_await *info;
  } else {
    co_await engine::wait::NextFrame();
  }
  // A row whose stream was replaced meanwhile fails like one that did not open.
  const bool usable = info && !info->detached() && info->IsOpen();
  std::vector<std::string> scenes = usable ? info->assetBundle->GetAllScenePaths() : std::vector<std::string>{};
  // A bundle without a scene fails like one that did not open, instead of leaving the loader waiting.
  if (scenes.empty()) {
    engine::Log::Error("加载场景失败:" + engine::LogSafe(key));
    sceneLoader->isLoading = false;
    co_return;
  }
  sceneLoader->mAsyncOP = engine::Scenes::LoadAsync(engine::LoadedBundle::SceneNameOfPath(scenes.front()));
  std::shared_ptr<engine::SceneLoad> load = sceneLoader->mAsyncOP;
  while (!load->isDone()) co_await engine::wait::NextFrame();
  sceneLoader->isLoading = false;
}

// ---- background download ----

// By position, the catalog found again after every wait: a second catalog load may add rows and
// move the map's storage meanwhile, and the facade may replace the stream.
engine::Routine AssetBundleStream::CoAddBackgroundLoadingAb(std::weak_ptr<AssetBundleCatalogMgr> catalog, int type,
                                                            std::shared_ptr<AssetBundleListDwnloader> downloader) {
  for (size_t position = 0; HasEntry(catalog, position); ++position) {
    if ((position + 1) % kYieldEvery == 0) co_await engine::wait::NextFrame();
    const std::shared_ptr<AssetBundleCatalogMgr> rows = catalog.lock();
    if (!rows || position >= rows->infoList().size()) co_return;
    AssetBundleFileInfo* info = rows->infoList()[position].second.get();
    if (info->fileType == type) downloader->AddAbInfo(info);
  }
}

engine::Routine AssetBundleStream::CoStartBackgroundLoading(std::function<void(AssetBundleListDwnloader&)> collectNextRoomFish) {
  // Runs on the facade: after each wait, the catalog's life tells whether this stream is still there.
  const std::weak_ptr<AssetBundleCatalogMgr> catalog = catalogLife();
  engine::Log::Info("后台下载在2秒后开启");
  co_await engine::wait::Seconds(2.0f);
  if (catalog.expired()) co_return;
  std::shared_ptr<AssetBundleListDwnloader> downloader = NewDownloader(1, true, false);
  mBackgroundDwnloader = downloader;
  using T = AssetBundleFileInfo::FileType;
  std::vector<int> categories;
  bool fish = false;
  if (ILevelStartor* level = ILevelStartor::Get()) {
    if (level->IsLobby()) {
      categories = {T::Common, T::Lobby, T::Room, T::Fish, T::Equipment};
    } else if (level->IsFish()) {
      categories = {T::Room, T::Common, T::Equipment};
      fish = true;
    }
  }
  for (int category : categories) {
    engine::RoutineHandle walk = FileSystemMgr::StartSceneCoroutine(CoAddBackgroundLoadingAb(catalog, category, downloader));
    if (walk) {
      co_await walk;
    } else {
      co_await engine::wait::NextFrame();
    }
    if (catalog.expired()) co_return;
  }
  if (fish && collectNextRoomFish) collectNextRoomFish(*downloader);
  downloader->DwnloadStart();
  // The downloader's wait, ended early when the stream goes (its rows are then detached).
  const auto downloading = [&] { return !catalog.expired() && downloader->keepWaiting(); };
  co_await engine::wait::While(downloading);
  downloader->DwnloadStop();
}

}  // namespace Vantor
