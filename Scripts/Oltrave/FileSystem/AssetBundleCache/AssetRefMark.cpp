#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetRefMark.h"

#include "engine/io/Log.h"

namespace Pelmo::Framework::Asset {

void AssetRefMark::ResetRef(std::shared_ptr<kessa::AssetLoad> assetHandle) {
  if (!assetHandle) {
    engine::Log::Warning("AssetRefMark ResetRef: no handle given on " + engine::LogSafe(sceneObject().name()) + ", the held one stays");
    return;
  }
  // Releasing the handle about to be held would leave the mark holding a dead handle.
  if (assetHandle == mAssetHandle) return;
  ReleaseHeld();
  mAssetHandle = std::move(assetHandle);
  mAddress = mAssetHandle->location();
}

void AssetRefMark::OnDestroy() { ReleaseHeld(); }

void AssetRefMark::ReleaseHeld() {
  if (mAssetHandle && mAssetHandle->isValid()) mAssetHandle->Release();
}

}  // namespace Pelmo::Framework::Asset
