/*
 * Registers a particle widget whose OnCollected overwrites the sorting order of each renderer in
 * renderList with iNewSortOrder, or leaves them all untouched while isChangeSortOrder is clear.
 */
#include "effects/ui/UIParticleNew.h"

#include "engine/ui/WidgetFields.h"

namespace Common::UITool {

void UIParticleNew::OnCollected() {
  if (!isChangeSortOrder) return;
  for (const engine::Ref<engine::Renderer>& r : renderList) r->sortingOrder = iNewSortOrder;
}

// The header makes this struct a friend, which gives Register access to the widget's non-public
// members.
struct UIParticleNewFields {
  static bool Register() {
    auto r = engine::ComponentRegistry::Register<UIParticleNew>("UIParticleNew");
    engine::WidgetFields::Add(r);
    r
        .Field("isShareMaterial", &UIParticleNew::isShareMaterial)
        .Field("isInfectChildren", &UIParticleNew::isInfectChildren)
        .Field("isChangeSortOrder", &UIParticleNew::isChangeSortOrder)
        .Field("iNewSortOrder", &UIParticleNew::iNewSortOrder);
    return true;
  }
};
static const bool registered = UIParticleNewFields::Register();

}  // namespace Common::UITool
