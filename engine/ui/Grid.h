#pragma once
// Lays out the children of its object in cells of a fixed size, row by row (maxPerLine cells per row,
// 0 for a single row), in the order of its sorting mode. The custom mode leaves the order to Sort,
// which kinds of grid override. It lays out on its first frame and whenever repositionNow is set.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Grid : public Component {
  ENGINE_TYPE(Grid, Component)

 public:
  enum class Sorting { None = 0, Alphabetic = 1, Horizontal = 2, Vertical = 3, Custom = 4 };

  Sorting sorting = Sorting::None;
  float cellWidth = 200;
  float cellHeight = 200;
  int maxPerLine = 0;
  // Leave inactive children out of the layout.
  bool hideInactive = true;
  bool repositionNow = false;

  // Places the children now.
  void Reposition();
  // The children to lay out, in layout order.
  std::vector<Ref<Transform>> ChildList();

 protected:
  // The custom order: sorts the list in place. The toolkit grid keeps the child order.
  virtual void Sort(std::vector<Ref<Transform>>& list);

  void OnStart() override;
  void OnUpdate() override;
};

}  // namespace engine
