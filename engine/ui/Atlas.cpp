/*
 * Makes Atlas known to the component registry, under that name, during static initialization.
 */
#include "engine/ui/Atlas.h"

#include "engine/render/RenderFields.h"

namespace engine {

static const bool registered = [] {
  ComponentRegistry::Register<Atlas>("Atlas").Field("spriteMaterial", &Atlas::spriteMaterial);
  return true;
}();

}  // namespace engine
