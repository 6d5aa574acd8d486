/*
 * Registers the widget: the common widget fields first, then the two switches of the particle
 * widgets.
 */
#include "effects/ui/UI3DParticle.h"

#include "engine/ui/WidgetFields.h"

namespace Common::UITool {

// isShareMaterial is protected in the base class, so its member pointer has to be formed inside a
// friend of UI3DParticle.
struct UI3DParticleFields {
  static bool Register() {
    auto r = engine::ComponentRegistry::Register<UI3DParticle>("UI3DParticle");
    engine::WidgetFields::Add(r);
    r
        .Field("isShareMaterial", &UI3DParticle::isShareMaterial)
        .Field("isInfectChildren", &UI3DParticle::isInfectChildren);
    return true;
  }
};
static const bool registered = UI3DParticleFields::Register();

}  // namespace Common::UITool
