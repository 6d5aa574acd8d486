/*
 * Checks how a grid orders its children and lays them out, mainly when the Custom mode sorts by
 * the number left in a name after "gunBet" is taken out. A helper builds a fresh grid on each call
 * and returns the child names in the grid's order, so most tests compare two string lists. The
 * last test calls Reposition and reads positions, which ties that order to the layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/ui/UIMyGrid.h"
#include "engine/core/SceneObject.h"
#include "support/EngineTest.h"

using namespace engine;
using Common::UITool::UIMyGrid;

namespace {

class UIMyGridTest : public testing_support::EngineTest {
 protected:
  // Children are created after the grid is attached and in the order of names, so a mode that does
  // not sort gives the input list back. The result holds copies of the names and does not depend
  // on the scene objects.
  std::vector<std::string> Sorted(const std::vector<std::string>& names, Grid::Sorting sorting) {
    auto root = SceneObject::Create("grid");
    auto grid = root->Attach<UIMyGrid>();
    grid->sorting = sorting;
    for (auto& name : names) SceneObject::Create(name, *root);
    std::vector<std::string> out;
    for (auto& t : grid->ChildList()) out.push_back(t->sceneObject().name());
    return out;
  }
};

TEST_F(UIMyGridTest, CustomModeOrdersByTheNumberLeftWhenGunBetIsRemoved) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> order;
  };
  // What is left on both sides of a removed "gunBet" is joined before parsing, so "1gunBet2"
  // counts as 12. In the last row a sign and surrounding spaces still parse, giving -4, 6 and 7.
  const Case cases[] = {
      {{"gunBet10", "gunBet2", "gunBet1", "3"}, {"gunBet1", "gunBet2", "3", "gunBet10"}},
      {{"1gunBet2", "gunBet10", "gunBetgunBet5"}, {"gunBetgunBet5", "gunBet10", "1gunBet2"}},  // 12, 10, 5
      {{"gunBet-4", "gunBet 7 ", "gunBet+6"}, {"gunBet-4", "gunBet+6", "gunBet 7 "}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(c.names, Grid::Sorting::Custom), c.order);
  EXPECT_TRUE(log.texts(LogLevel::Warning).empty()) << log.Dump();
}

TEST_F(UIMyGridTest, NamesWithoutANumberGoLastByNameWithAWarning) {
  // 99999999999 is above the 32-bit limit of 2147483647, so that child counts as unnumbered and
  // joins alpha and zeta in the tail.
  const auto order = Sorted({"zeta", "gunBet2", "gunBet99999999999", "alpha", "gunBet1"}, Grid::Sorting::Custom);
  EXPECT_EQ(order, (std::vector<std::string>{"gunBet1", "gunBet2", "alpha", "gunBet99999999999", "zeta"}));
  EXPECT_TRUE(log.Has(LogLevel::Warning,
                      "UIMyGrid: \"zeta\" has no number once \"gunBet\" is removed; it goes after the numbered children"))
      << log.Dump();
  EXPECT_EQ(log.CountPrefix("UIMyGrid: "), 3u);
}

TEST_F(UIMyGridTest, OtherModesAreTheToolkitGrids) {
  EXPECT_EQ(Sorted({"gunBet10", "gunBet2", "gunBet1"}, Grid::Sorting::None),
            (std::vector<std::string>{"gunBet10", "gunBet2", "gunBet1"}));
  // Text comparison puts "gunBet10" before "gunBet2" because '1' sorts before '2'; Custom would
  // give 1, 2, 10.
  EXPECT_EQ(Sorted({"gunBet2", "gunBet10", "gunBet1"}, Grid::Sorting::Alphabetic),
            (std::vector<std::string>{"gunBet1", "gunBet10", "gunBet2"}));
}

TEST_F(UIMyGridTest, RepositionLaysOutInNumberOrder) {
  auto root = SceneObject::Create("grid");
  auto grid = root->Attach<UIMyGrid>();
  grid->sorting = Grid::Sorting::Custom;
  for (const char* name : {"gunBet3", "gunBet1", "gunBet2"}) SceneObject::Create(name, *root);
  // The positions below are the sorted index times this default width: 0, 200 and 400.
  EXPECT_EQ(grid->cellWidth, 200);
  grid->Reposition();
  EXPECT_EQ(root->FindChild("gunBet1")->transform().localPosition.x, 0);
  EXPECT_EQ(root->FindChild("gunBet2")->transform().localPosition.x, 200);
  EXPECT_EQ(root->FindChild("gunBet3")->transform().localPosition.x, 400);
}

}  // namespace
