#pragma once
// The handle of a scene loaded from a package: the scene's data comes from its bundle and the
// engine switches to it in single mode (it replaces the loaded scene). Progress runs from the
// bundle's download and reading up to the engine's switch.
#include <memory>
#include <string>

#include "engine/core/Scenes.h"
#include "engine/kessa/LoadHandle.h"

namespace kessa {

class PackageSceneLoad final : public LoadHandle {
 public:
  PackageSceneLoad(std::string package, std::string location)
      : LoadHandle(std::move(package), location), sceneName_(std::move(location)) {}

  const std::string& sceneName() const { return sceneName_; }
  // The engine's load once the scene's data is read; null before.
  const std::shared_ptr<engine::SceneLoad>& engineLoad() const { return engineLoad_; }
  void SetEngineLoad(std::shared_ptr<engine::SceneLoad> load) { engineLoad_ = std::move(load); }

 private:
  std::string sceneName_;
  std::shared_ptr<engine::SceneLoad> engineLoad_;
};

}  // namespace kessa
