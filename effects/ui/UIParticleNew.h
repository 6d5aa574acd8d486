#pragma once
// A hierarchy particle widget that can also give every collected renderer one sorting order.
#include "effects/ui/HierarchyParticleWidget.h"

namespace Common::UITool {

class UIParticleNew final : public HierarchyParticleWidget {
  ENGINE_TYPE(UIParticleNew, HierarchyParticleWidget)

 public:
  bool isChangeSortOrder = false;
  int iNewSortOrder = 0;

 protected:
  void OnCollected() override;

 private:
  friend struct UIParticleNewFields;
};

}  // namespace Common::UITool
