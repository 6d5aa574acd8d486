/*
 * Starts routines on one of two hosts, and the host decides how long they can run: this object for
 * global ones, the current StreamMgr instance for scene ones. It also keeps one bundle list
 * downloader per group name and starts scene loads without waiting for them.
 */
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleListDwnloader.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/Scenes.h"
#include "engine/io/Log.h"

namespace Vantor {

engine::RoutineHandle FileSystemMgr::StartGlobalCoroutine(engine::Routine func) { return StartRoutine(std::move(func)); }

void FileSystemMgr::StopGlobalCoroutine(const engine::RoutineHandle& co) { StopRoutine(co); }

engine::RoutineHandle FileSystemMgr::StartSceneCoroutine(engine::Routine func) {
  StreamMgr* facade = StreamMgr::instance.get();
  if (!facade) return {};
  return facade->StartRoutine(std::move(func));
}

void FileSystemMgr::StopSceneCoroutine(const engine::RoutineHandle& co) {
  if (StreamMgr* facade = StreamMgr::instance.get()) facade->StopRoutine(co);
}

std::shared_ptr<AssetBundleListDwnloader> FileSystemMgr::GetABDwnloader(const std::string& groupName) {
  // Indexing inserts a null pointer for a new name; because this is a reference into the map, the
  // assignment below stores the new downloader there.
  std::shared_ptr<AssetBundleListDwnloader>& downloader = mABDownloader[groupName];
  if (downloader) return downloader;
  downloader = std::make_shared<AssetBundleListDwnloader>();
  AssetBundleListDwnloader::ConfigInfo config;
  config.isBackgroundLoading = false;
  config.enableMasterThread = true;
  config.threadCount = 3;
  downloader->SetConfigInfo(config);
  return downloader;
}

void FileSystemMgr::LoadLogin() { LoadScene(LOGIN_SCENE); }

void FileSystemMgr::LoadScene(const std::string& name) {
  engine::Scenes::LoadAsync(name);
  // Written once the load is requested, so the line doesn't show that the scene is ready.
  engine::Log::Info("LoadScene:" + engine::LogSafe(name));
}

}  // namespace Vantor
