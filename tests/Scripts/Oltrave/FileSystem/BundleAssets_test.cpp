/*
 * Checks the index that maps asset keys to bundle rows, in its text and binary forms. Both loaders
 * take a text asset, so the tests wrap hand-made bytes in one and then query the index by key.
 * Adding a row also sorts its key into side lists by bundle path, type and key. The clean-up calls
 * rewrite bundle names already stored, so they come after loading.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/FileSystem/BundleAssets.h"
#include "support/LogCapture.h"

using namespace Vantor;

namespace {

engine::TextAsset Text(std::string s) { return engine::TextAsset("bundle_assets", std::move(s)); }

TEST(BundleAssetsTest, TextFormKeepsOnlyFourFieldLinesTrimmedAndTheLaterDuplicateWins) {
  // Only the hero and bar lines have four fields. The line for "five" ends in a bar, which makes
  // an empty fifth field and rules it out. The second hero row replaces the first, which leaves
  // two keys.
  auto text = Text(
      "  hero|Hero|prefab|root/main/bundles/window/hero  \r\n"
      "skip|too|few\n"
      "five|a|b|c|\n"
      "\n"
      "hero|Hero2|prefab|root/lobby/bundles/window/hero\n"
      "bar|Bar|png|nofolder\n");
  BundleAssets index;
  index.Load(&text);
  EXPECT_EQ(index.size(), 2u);
  ASSERT_NE(index.GetStreamName("hero"), nullptr);
  EXPECT_EQ(index.GetStreamName("hero")->name, "Hero2");
  EXPECT_EQ(index.GetStreamName("five"), nullptr);
  // Both rows of the duplicate went to their side lists.
  EXPECT_EQ(index.gameWindowRelAssetList, std::vector<std::string>{"hero"});
  EXPECT_EQ(index.lobbyWindowRelAssetList, std::vector<std::string>{"hero"});
  index.RemoveRootDir();
  // Everything up to the first slash goes, so root/lobby/... becomes lobby/.... A name without a
  // slash stays as it is.
  EXPECT_EQ(index.GetStreamName("hero")->bundleName, "lobby/bundles/window/hero");
  EXPECT_EQ(index.GetStreamName("bar")->bundleName, "nofolder");
}

TEST(BundleAssetsTest, SideListsFollowTheFirstMatchingRule) {
  BundleAssets index;
  index.AddKey("a", "A", "prefab", "x/loading/bundles/main/bundles/window");
  // Lies in the main window folder but is no prefab, so it enters no window list. The row before
  // it matches two rules and is listed only under loading.
  index.AddKey("b", "B", "png", "x/main/bundles/window");
  index.AddKey("c", "C", "prefab", "x/common/bundles/window/c");
  // The audio list is filled apart from the folder rules, so this key lands in two lists.
  index.AddKey("x_audiocontroller_additional", "D", "prefab", "x/loading/bundles");
  index.AddKey("", "E", "txt", "y");
  EXPECT_EQ(index.loadingRelAssetList, (std::vector<std::string>{"a", "x_audiocontroller_additional"}));
  EXPECT_TRUE(index.gameWindowRelAssetList.empty());
  EXPECT_EQ(index.commonWindowRelAssetList, std::vector<std::string>{"c"});
  EXPECT_EQ(index.additionalAudioController, std::vector<std::string>{"x_audiocontroller_additional"});
  EXPECT_EQ(index.GetStreamName(""), nullptr);  // an empty key is stored but never found
  index.AddKey("at", "F", "txt", "a@b@c");
  index.RemoveAtFlag();
  EXPECT_EQ(index.GetStreamName("at")->bundleName, "abc");
}

// The count is passed separately from the rows, so a test can announce more rows than follow, or a
// negative number.
std::string Binary(int32_t count, const std::vector<BundleAssetInfo>& rows) {
  engine::BinaryWriter w;
  w.WriteInt32(count);
  for (auto& r : rows) r.WriteBinary(w);
  return {w.bytes().begin(), w.bytes().end()};
}

TEST(BundleAssetsTest, BinaryFormRoundTripsWithLongUtf8Texts) {
  std::string longName(300, 'n');  // a length needing two 7-bit groups
  auto text = Text(Binary(2, {{"鱼", longName, "prefab", "Bundles/fish"}, {"k2", "n2", "txt", "b2"}}));
  BundleAssets index;
  index.LoadBinary(&text);
  ASSERT_NE(index.GetStreamName("鱼"), nullptr);
  EXPECT_EQ(index.GetStreamName("鱼")->name, longName);
  EXPECT_EQ(index.GetStreamName("鱼")->bundleName, "Bundles/fish");  // no root removal here
  EXPECT_EQ(index.size(), 2u);
}

TEST(BundleAssetsTest, TruncatedOrHostileBinaryKeepsTheRowsReadAndLogsOnce) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t rows;
  };
  std::string full = Binary(3, {{"a", "A", "x", "b"}, {"c", "C", "x", "b"}, {"e", "E", "x", "b"}});
  std::string hugeLength = Binary(1, {});
  hugeLength += "\xff\xff\xff\xff\x0f";  // a length of 4 GiB with nothing behind it
  // Reading has to stop where the data ends, whatever the count says. Complete rows stay, and the
  // row being read at the break is left out.
  std::vector<Case> cases = {
      {"cut inside the third row", full.substr(0, full.size() - 2), 2},
      {"count far above the rows", Binary(1 << 30, {{"a", "A", "x", "b"}}), 1},
      {"huge string length", hugeLength, 0},
      {"fewer than four bytes", "\x01\x00", 0},
  };
  for (auto& c : cases) {
    // Made anew for each case, so the single error expected belongs to that case alone.
    testing_support::LogCapture log;
    auto text = Text(c.bytes);
    BundleAssets index;
    index.LoadBinary(&text);
    EXPECT_EQ(index.size(), c.rows) << c.what;
    EXPECT_EQ(log.texts(engine::LogLevel::Error).size(), 1u) << c.what;
  }
  testing_support::LogCapture log;
  // A negative count reads as no rows and, unlike the damaged forms above, logs nothing.
  auto negative = Text(Binary(-5, {}));
  BundleAssets index;
  index.LoadBinary(&negative);
  EXPECT_EQ(index.size(), 0u);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
