/*
 * Checks a table of bundle rows keyed by file name that keeps the order in which names first came
 * in. Rows enter through Set or Merge, are looked up by Find, and are read back in order by Walk.
 * The tests compare raw pointers, so they prove which row object the table holds and not merely
 * that the name is known.
 */
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleInfoMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Vantor::AssetBundleFileInfo;
using Vantor::AssetBundleInfoMap;

std::shared_ptr<AssetBundleFileInfo> RowNamed(const std::string& name) {
  auto info = std::make_shared<AssetBundleFileInfo>();
  info->fileName = name;
  return info;
}

std::vector<std::string> Walk(const AssetBundleInfoMap& map) {
  std::vector<std::string> names;
  for (const auto& [name, info] : map) names.emplace_back(name);
  return names;
}

// Grown one row at a time past many table sizes: every name still finds its own row.
TEST(AssetBundleInfoMapTest, FindsEveryRowAfterGrowingWithoutAReserve) {
  AssetBundleInfoMap map;
  std::vector<std::shared_ptr<AssetBundleFileInfo>> rows;
  for (int i = 0; i < 3000; ++i) {
    rows.push_back(RowNamed("ui/window_" + std::to_string(i) + ".assetbundle"));
    EXPECT_EQ(map.Set(rows.back()), nullptr);
  }
  ASSERT_EQ(map.size(), rows.size());
  for (const auto& row : rows) EXPECT_EQ(map.Find(row->fileName), row.get()) << row->fileName;
  // Near misses: the empty name, the index one past the last, and a stored name one character
  // short or long. A lookup that matched on a prefix would fail here.
  for (const char* absent : {"", "ui/window_3000.assetbundle", "ui/window_1.assetbundl", "ui/window_1.assetbundlee"})
    EXPECT_EQ(map.Find(absent), nullptr) << absent;
  EXPECT_FALSE(AssetBundleInfoMap().Contains("a"));
}

TEST(AssetBundleInfoMapTest, ALaterRowTakesTheNameInPlaceAndTellsWhichItReplaced) {
  AssetBundleInfoMap map;
  auto a = RowNamed("a"), b = RowNamed("b"), a2 = RowNamed("a");
  map.Set(a);
  map.Set(b);
  EXPECT_EQ(map.Set(a2), a.get());
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.Find("a"), a2.get());
  EXPECT_EQ(Walk(map), (std::vector<std::string>{"a", "b"}));
  // Once the test drops its own reference, a key still pointing into the old row's string could
  // dangle, hence the comparison of addresses and not of text.
  a.reset();  // the key now is the new row's own name
  EXPECT_EQ(map.begin()->first.data(), a2->fileName.data());
}

// Merging equals setting each row of the other map in its order, into an empty map or not.
TEST(AssetBundleInfoMapTest, MergeActsAsSettingEachRowInOrder) {
  for (bool startEmpty : {true, false}) {
    AssetBundleInfoMap target, other;
    auto old = RowNamed("b"), kept = RowNamed("z");
    if (!startEmpty) {
      target.Set(kept);
      target.Set(old);
    }
    auto b = RowNamed("b"), c = RowNamed("c");
    other.Set(c);
    other.Set(b);
    target.Merge(std::move(other));
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(target.Find("b"), b.get());
    EXPECT_EQ(target.Find("c"), c.get());
    // Merging c, b into z, b swaps b's row where it stands and appends c, giving z, b, c; an empty
    // target simply takes over the order c, b.
    EXPECT_EQ(Walk(target), startEmpty ? (std::vector<std::string>{"c", "b"}) : (std::vector<std::string>{"z", "b", "c"}));
    EXPECT_EQ(target.Find("z"), startEmpty ? nullptr : kept.get());
  }
}

}  // namespace
