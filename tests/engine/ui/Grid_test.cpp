/*
 * Checks the order in which a grid lists its children and the positions it gives them. The fixture
 * puts a Grid on a root object, Child adds objects below that root, and Order reads their names
 * back through ChildList. Order can be read without running a frame, while the layout happens
 * inside Step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Grid.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class GridTest : public testing_support::EngineTest {
 protected:
  Ref<SceneObject> root = SceneObject::Create("grid");
  Ref<Grid> grid = root->Attach<Grid>();
  void Child(const std::string& name, float x, float y) {
    SceneObject::Create(name, *root)->transform().localPosition = {x, y, 0};
  }
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (auto& t : grid->ChildList()) names.push_back(t->sceneObject().name());
    return names;
  }
};

TEST_F(GridTest, SortingModesOrderTheChildren) {
  Child("b", 5, 1);
  Child("c", -2, 9);
  Child("a", 3, -4);
  struct Case {
    Grid::Sorting sorting;
    std::vector<std::string> order;
  };
  // Horizontal goes by rising x (-2, 3, 5 gives c, a, b) and Vertical by falling y (9, 1, -4 gives
  // c, b, a).
  const Case cases[] = {
      {Grid::Sorting::None, {"b", "c", "a"}},       {Grid::Sorting::Alphabetic, {"a", "b", "c"}},
      {Grid::Sorting::Horizontal, {"c", "a", "b"}}, {Grid::Sorting::Vertical, {"c", "b", "a"}},
      {Grid::Sorting::Custom, {"b", "c", "a"}},  // the toolkit grid's custom order keeps the children's
  };
  for (const Case& c : cases) {
    grid->sorting = c.sorting;
    EXPECT_EQ(Order(), c.order) << static_cast<int>(c.sorting);
  }
}

TEST_F(GridTest, RepositionPlacesChildrenInCellsAndSkipsInactiveOnes) {
  EXPECT_EQ(grid->cellWidth, 200);
  EXPECT_EQ(grid->cellHeight, 200);
  for (const char* name : {"a", "b", "hidden", "c"}) Child(name, 0, 0);
  // An inactive child takes no cell: with two per line, c opens the second row at (0, -200), where
  // a counted "hidden" would push it to (200, -200).
  root->FindChild("hidden")->Activate(false);
  grid->maxPerLine = 2;
  Step();  // the first frame lays out
  EXPECT_EQ(root->FindChild("a")->transform().localPosition, (Vector3{0, 0, 0}));
  EXPECT_EQ(root->FindChild("b")->transform().localPosition, (Vector3{200, 0, 0}));
  EXPECT_EQ(root->FindChild("c")->transform().localPosition, (Vector3{0, -200, 0}));

  grid->cellWidth = 50;
  grid->repositionNow = true;
  Step();
  EXPECT_EQ(root->FindChild("b")->transform().localPosition, (Vector3{50, 0, 0}));
  EXPECT_FALSE(grid->repositionNow);
}

}  // namespace
