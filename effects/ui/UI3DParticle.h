#pragma once
// The hierarchy particle widget of 3D effects; it leaves sorting orders alone.
#include "effects/ui/HierarchyParticleWidget.h"

namespace Common::UITool {

class UI3DParticle final : public HierarchyParticleWidget {
  ENGINE_TYPE(UI3DParticle, HierarchyParticleWidget)

 private:
  friend struct UI3DParticleFields;
};

}  // namespace Common::UITool
