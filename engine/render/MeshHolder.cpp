#include "engine/render/MeshHolder.h"

#include "engine/core/ComponentRegistry.h"

namespace engine {

// The mesh is made at run time, so a template only places the holder.
static const bool registered = [] {
  ComponentRegistry::Register<MeshHolder>("MeshHolder");
  return true;
}();

}  // namespace engine
