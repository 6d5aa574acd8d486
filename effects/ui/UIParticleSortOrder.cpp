/*
 * Registers the component during static initialisation with autoChangeSortOrder as a named field,
 * which UIParticle::ApplyQueue reads for each renderer.
 */
#include "effects/ui/UIParticleSortOrder.h"

#include "engine/core/ComponentRegistry.h"

namespace Common::UITool {
namespace {
const bool registered = [] {
  engine::ComponentRegistry::Register<UIParticleSortOrder>("UIParticleSortOrder")
      .Field("autoChangeSortOrder", &UIParticleSortOrder::autoChangeSortOrder);
  return true;
}();
}  // namespace
}  // namespace Common::UITool
