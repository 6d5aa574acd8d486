/*
 * Builds a list of an object's child transforms, orders it, and writes a cell position into each
 * one. ChildList filters and sorts, and Reposition places the result, at start and on any update
 * that finds repositionNow set.
 */
#include "engine/ui/Grid.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/WidgetFields.h"

namespace engine {

std::vector<Ref<Transform>> Grid::ChildList() {
  std::vector<Ref<Transform>> list;
  SceneObject& self = sceneObject();
  for (size_t i = 0; i < self.childCount(); ++i) {
    SceneObject& child = self.child(i);
    if (hideInactive && !child.activeSelf()) continue;
    list.push_back(Ref<Transform>(&child.transform()));
  }
  switch (sorting) {
    case Sorting::None:
      break;
    case Sorting::Alphabetic:
      // The sort is stable, so children with equal keys stay in child order; the other sorted
      // modes do the same.
      std::stable_sort(list.begin(), list.end(), [](const Ref<Transform>& a, const Ref<Transform>& b) {
        return a->sceneObject().name() < b->sceneObject().name();
      });
      break;
    case Sorting::Horizontal:
      std::stable_sort(list.begin(), list.end(), [](const Ref<Transform>& a, const Ref<Transform>& b) {
        return a->localPosition.x < b->localPosition.x;
      });
      break;
    case Sorting::Vertical:  // top first
      std::stable_sort(list.begin(), list.end(), [](const Ref<Transform>& a, const Ref<Transform>& b) {
        return a->localPosition.y > b->localPosition.y;
      });
      break;
    case Sorting::Custom:
      Sort(list);
      break;
  }
  return list;
}

void Grid::Sort(std::vector<Ref<Transform>>&) {}

void Grid::Reposition() {
  // Cleared before the layout, so a request raised while Sort runs is still pending at the next
  // update.
  repositionNow = false;
  auto list = ChildList();
  for (size_t i = 0; i < list.size(); ++i) {
    // With maxPerLine 3, index 4 gives column 1 and row 1, so x = cellWidth and y = -cellHeight.
    // Zero or a negative maxPerLine keeps everything in row 0.
    const size_t column = maxPerLine > 0 ? i % static_cast<size_t>(maxPerLine) : i;
    const size_t row = maxPerLine > 0 ? i / static_cast<size_t>(maxPerLine) : 0;
    Vector3& p = list[i]->localPosition;
    p = {cellWidth * static_cast<float>(column), -cellHeight * static_cast<float>(row), p.z};
  }
}

void Grid::OnStart() { Reposition(); }

void Grid::OnUpdate() {
  if (repositionNow) Reposition();
}

static const bool registered = [] {
  auto grid = ComponentRegistry::Register<Grid>("Grid");
  WidgetFields::AddGrid(grid);
  return true;
}();

}  // namespace engine
