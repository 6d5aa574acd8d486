#pragma once
// A grid that, in its custom sorting mode, orders its children by the number in their names once
// every "gunBet" is taken out ("gunBet10" is 10, "1gunBet2" is 12). A name that leaves no 32-bit
// whole number sorts after the numbered ones, by name, with a warning.
#include <string>
#include <vector>

#include "engine/ui/Grid.h"

namespace Common::UITool {

class UIMyGrid : public engine::Grid {
  ENGINE_TYPE(UIMyGrid, engine::Grid)

 protected:
  void Sort(std::vector<engine::Ref<engine::Transform>>& list) override;

 private:
  int SortByObjectName(const engine::Ref<engine::Transform>& a, const engine::Ref<engine::Transform>& b) const;
};

}  // namespace Common::UITool
