#pragma once
// The wait object of one scene load from the default package: it keeps its waiter suspended until
// the loading routine has ended and reports the progress of the package's scene handle.
#include <memory>

#include "Scripts/Oltrave/FileSystem/AsyncSceneLoader.h"
#include "engine/kessa/PackageSceneLoad.h"

namespace Vantor {

class AsyncKessaSceneLoader : public AsyncSceneLoader {
 public:
  bool isLoading = true;
  std::shared_ptr<kessa::PackageSceneLoad> sceneHandle;

  bool keepWaiting() override { return isLoading; }
  float PercentComplete() override { return sceneHandle && sceneHandle->isValid() ? sceneHandle->progress() : 0; }
};

}  // namespace Vantor
