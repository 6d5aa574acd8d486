#pragma once
// The marker that the reference manager puts on each counted instance of a template: destroying the
// instance reports it gone to its key's record.
#include <memory>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetRefMgr.h"
#include "engine/core/Component.h"

namespace Vantor {

class PrefabInstanceAssetHandle : public engine::Component {
 public:
  std::shared_ptr<AssetRefMgr::RefInfo> refInfo;

  ~PrefabInstanceAssetHandle() override { Leave(); }
  // Leaves the linked record (which may drop its key) and forgets it.
  void Leave();

 protected:
  void OnDestroy() override { Leave(); }
};

}  // namespace Vantor
