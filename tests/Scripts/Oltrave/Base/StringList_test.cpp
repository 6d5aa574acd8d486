/*
 * Checks a list that cuts a text at separators into items and answers whether an item exists, by
 * number or by exact text. Successive Parse calls add to the items, while initContent holds just
 * the latest text.
 */
#include "Scripts/Oltrave/Base/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vantor::StringList;

namespace {

std::vector<std::string> Contents(const StringList& list) {
  std::vector<std::string> out;
  for (const auto& v : list.variables) out.push_back(v.content);
  return out;
}

}  // namespace

TEST(StringListTest, ParseSplitsAtEverySeparatorAndDropsEmptyPieces) {
  StringList list;
  list.Parse("a|b;;c=d");
  EXPECT_EQ(Contents(list), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(list.initContent, "a|b;;c=d");
  list.Parse("e");
  EXPECT_EQ(Contents(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(list.initContent, "e");
}

TEST(StringListTest, ParseWithOneSeparator) {
  StringList list;
  list.Parse(",x|y,,z,", ',');
  EXPECT_EQ(Contents(list), (std::vector<std::string>{"x|y", "z"}));
  // Three separators enclose nothing but empty pieces, so the two items from before stay as they
  // are.
  list.Parse("|||", '|');
  EXPECT_EQ(list.variables.size(), 2u);
}

TEST(StringListTest, ParseOfItsOwnTextAddsTheSameItemsAgain) {
  StringList list;
  list.Parse("key|0.5|a-much-longer-piece-that-lives-on-the-heap");
  // The argument is the member that Parse itself replaces, so the pieces must not be read from it
  // after it has been overwritten.
  list.Parse(list.initContent);
  EXPECT_EQ(list.variables.size(), 6u);
  EXPECT_EQ(list.variables[5].content, "a-much-longer-piece-that-lives-on-the-heap");
  EXPECT_EQ(list.initContent, "key|0.5|a-much-longer-piece-that-lives-on-the-heap");
}

TEST(StringListTest, IsExistsByNumberAndByExactText) {
  StringList list;
  list.Parse("x");
  EXPECT_TRUE(list.IsExists(0));  // text that is not a number reads as 0
  EXPECT_FALSE(list.IsExists(1));

  StringList numbers;
  numbers.Parse("3| 7 ;Key");
  // The number lookup converts " 7 " with its spaces ignored, whereas the text lookup compares
  // spaces and case exactly.
  EXPECT_TRUE(numbers.IsExists(7));
  EXPECT_FALSE(numbers.IsExists(" 7"));
  EXPECT_TRUE(numbers.IsExists(" 7 "));
  EXPECT_TRUE(numbers.IsExists("Key"));
  EXPECT_FALSE(numbers.IsExists("key"));
  EXPECT_FALSE(StringList().IsExists(0));
}
