/*
 * Gives the first atlas's material; if that atlas is missing, later ones are not tried.
 */
#include "engine/fx/RigData.h"

namespace engine {

Ref<Material> RigData::FirstMaterial() const {
  if (atlases.empty() || !atlases.front()) return {};
  return atlases.front()->primaryMaterial;
}

}  // namespace engine
