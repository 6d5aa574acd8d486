/*
 * Registers BoxCollider during static initialization, so that templates can set its center and
 * size.
 */
#include "engine/fx/BoxCollider.h"

#include "engine/core/ComponentRegistry.h"

namespace engine {

static const bool registered = [] {
  ComponentRegistry::Register<BoxCollider>("BoxCollider").Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
  return true;
}();

}  // namespace engine
