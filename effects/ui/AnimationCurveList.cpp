/*
 * Registers the component with its curves field, through which a template fills the list.
 */
#include "effects/ui/AnimationCurveList.h"

#include "engine/math/CurveFields.h"

namespace Common::UITool {

static const bool registered = [] {
  engine::ComponentRegistry::Register<AnimationCurveList>("AnimationCurveList").Field("curves", &AnimationCurveList::curves);
  return true;
}();

}  // namespace Common::UITool
