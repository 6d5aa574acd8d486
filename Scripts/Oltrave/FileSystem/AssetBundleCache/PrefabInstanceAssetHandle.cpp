/*
 * Moves the link out before using it, so a second call does nothing.
 */
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/PrefabInstanceAssetHandle.h"

namespace Vantor {

void PrefabInstanceAssetHandle::Leave() {
  std::shared_ptr<AssetRefMgr::RefInfo> info = std::move(refInfo);
  refInfo.reset();
  if (info) info->RemoveInstance(this);
}

}  // namespace Vantor
