#pragma once
// Ties one package asset handle to the scene object it sits on: the handle is released when another
// one replaces it or when the component is destroyed, so the object's template stays loaded exactly
// as long as the object lives.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/kessa/AssetLoad.h"

namespace Pelmo::Framework::Asset {

class AssetRefMark : public engine::Component {
 public:
  // Not saved with a scene or a build, not unloaded with unused assets (4 | 16 | 32).
  static constexpr int kDontSave = 52;

  // The location of the held handle; unset until the first ResetRef.
  const std::optional<std::string>& Address() const { return mAddress; }
  const std::shared_ptr<kessa::AssetLoad>& AssetHandle() const { return mAssetHandle; }
  int storageFlags() const { return mStorageFlags; }

  // Takes over assetHandle, releasing the one held before. The held handle again changes nothing.
  void ResetRef(std::shared_ptr<kessa::AssetLoad> assetHandle);

 protected:
  void OnWake() override { mStorageFlags = kDontSave; }
  void OnEnable() override { mStorageFlags = kDontSave; }
  void OnDestroy() override;

 private:
  void ReleaseHeld();

  std::optional<std::string> mAddress;
  std::shared_ptr<kessa::AssetLoad> mAssetHandle;
  int mStorageFlags = 0;
};

}  // namespace Pelmo::Framework::Asset
