#pragma once
// The wait object of a scene load from a catalog bundle: its routine finds the scene bundle, waits
// for it and its dependencies, then loads the bundle's first scene. Progress rises to 0.5 while
// the bundle downloads, reads 0 from the bundle's opening until the scene load starts, then rises
// from 0.5 to at most 0.7 while the scene loads.
#include <memory>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"
#include "Scripts/Oltrave/FileSystem/AsyncSceneLoader.h"
#include "engine/core/Scenes.h"

namespace Vantor {

class AsyncBundleSceneLoader : public AsyncSceneLoader {
 public:
  bool isLoading = true;
  // Shared: the row outlives its catalog while this loader waits on it (detached, so it fails).
  std::shared_ptr<AssetBundleFileInfo> mMainAssetLoader;
  std::shared_ptr<engine::SceneLoad> mAsyncOP;

  bool keepWaiting() override {
    if (mMainAssetLoader) mMainAssetLoader->DwnloadUpdate();
    return isLoading;
  }
  float PercentComplete() override {
    if (!mMainAssetLoader) return 0;
    if (!mMainAssetLoader->IsOpen()) return mMainAssetLoader->percent() * 0.5f;
    // Open but the scene load not started yet: the bundle phase's 0.5 is not shown until it is.
    if (!mAsyncOP) return 0;
    return 0.5f + mAsyncOP->progress() * 0.2f;
  }
};

}  // namespace Vantor
