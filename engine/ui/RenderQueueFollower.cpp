#include "engine/ui/RenderQueueFollower.h"

#include "engine/ui/Panel.h"

namespace engine {

void RenderQueueFollower::LeaveSortLists() {
  // removeUISort edits sortLists_, so walk a list of our own.
  auto panels = std::move(sortLists_);
  sortLists_.clear();
  for (auto& panel : panels)
    if (Panel* p = panel.get()) p->removeUISort(this);
}

}  // namespace engine
