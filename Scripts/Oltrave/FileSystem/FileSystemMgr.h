#pragma once
// Host of the asset system's global routines (package set-ups and updates, scene loads), which live
// as long as the root object; holder of the network-state window the asset system reports through;
// loader of the login scene.
#include <map>
#include <memory>
#include <string>

#include "Scripts/Oltrave/Base/GlobalSingletonObject.h"
#include "Scripts/Oltrave/Base/INetStateWindow.h"
#include "engine/routine/Routine.h"

namespace Vantor {

class AssetBundleListDwnloader;

class FileSystemMgr : public GlobalSingletonObject<FileSystemMgr> {
 public:
  static constexpr const char* LOGIN_SCENE = "Tamrix_NewLogin";

  // Set by the launcher before the asset system starts.
  engine::Ref<INetStateWindow> netStateWindow;

  engine::RoutineHandle StartGlobalCoroutine(engine::Routine func);
  void StopGlobalCoroutine(const engine::RoutineHandle& co);

  // Scene routines run on the asset facade, so they stop with it; without a facade nothing starts
  // and the handle is null.
  static engine::RoutineHandle StartSceneCoroutine(engine::Routine func);
  static void StopSceneCoroutine(const engine::RoutineHandle& co);

  // The bundle list downloader of the group (3 workers, with its master, global routines), made on
  // the first request for the name; every caller of a name gets the same one, as it stands.
  std::shared_ptr<AssetBundleListDwnloader> GetABDwnloader(const std::string& groupName);

  void LoadLogin();
  // Loads the scene in single mode, asynchronously; the load itself is not kept.
  void LoadScene(const std::string& name);

 private:
  std::map<std::string, std::shared_ptr<AssetBundleListDwnloader>> mABDownloader;
};

}  // namespace Vantor
