// The table of open bundles: holders are counted, freeing unreferenced bundles closes exactly those
// nobody holds (their assets die for every Ref), freeing all closes the held ones too, and a file
// that is not a sound bundle is refused with a reason.
#include "engine/kessa/BundleTable.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestContent.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/io/Files.h"
#include "support/TempDir.h"

namespace {

using engine::BundleAssetKind;
using kessa::AssetType;
using kessa::BundleTable;
using kessa_test::TestContent;

// Writes two bundle files, a with two good assets, a broken template and a scene, and b with one
// binary asset. The table starts empty: each test acquires what it needs, and the error text is
// shared by the calls within one test.
class BundleTableTest : public ::testing::Test {
 protected:
  BundleTableTest() {
    TestContent content("P", "1");
    // The text of "broken" is not JSON, but the bundle around it is sound, so acquiring a succeeds
    // and only loading that one asset fails.
    size_t a = content.AddBundle("a", {{"text", AssetType::Text, "hello"},
                                       {"tree", AssetType::Template, R"({"name":"Root"})"},
                                       {"broken", AssetType::Template, "{not json"},
                                       {"level", AssetType::Scene, R"({"objects":[]})"}});
    // The explicit length is needed because the data begins with a zero byte; without it the
    // string would be empty.
    size_t b = content.AddBundle("b", {{"other", AssetType::Binary, std::string("\0\1\2", 3)}});
    pathA = temp / "a";
    pathB = temp / "b";
    TestContent::Write(pathA, content.BytesOf(a));
    TestContent::Write(pathB, content.BytesOf(b));
  }
  testing_support::TempDir temp;
  std::filesystem::path pathA, pathB;
  BundleTable table;
  std::string error;
};

TEST_F(BundleTableTest, LoadsEachKindOnceAndRefusesWhatItCannotRead) {
  ASSERT_TRUE(table.Acquire("a", pathA, false, &error)) << error;
  auto text = engine::RefCast<engine::TextAsset>(table.LoadAsset("a", "text", BundleAssetKind::Text, &error));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello");
  EXPECT_EQ(table.LoadAsset("a", "text", BundleAssetKind::Text, &error), text) << "made once, then shared";
  auto tree = engine::RefCast<engine::Template>(table.LoadAsset("a", "tree", BundleAssetKind::Template, &error));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->tree()["name"], "Root");
  EXPECT_FALSE(table.LoadAsset("a", "broken", BundleAssetKind::Template, &error));
  EXPECT_EQ(error, "the template is not a JSON object");
  EXPECT_FALSE(table.LoadAsset("a", "text", BundleAssetKind::Template, &error)) << "wrong kind";
  EXPECT_FALSE(table.LoadAsset("b", "other", BundleAssetKind::Binary, &error)) << "b was never acquired";
  // A scene has its own call and comes back as parsed JSON, not as a shared asset.
  auto scene = table.LoadScene("a", "level", &error);
  ASSERT_TRUE(scene);
  EXPECT_TRUE((*scene)["objects"].is_array());
}

// Two acquires give a two holders, and b has one. After one release each, a is at 1 and b at 0, so
// the first freeing closes b alone. Release only lowers the count; the bundle stays open until
// FreeUnreferenced runs.
TEST_F(BundleTableTest, FreesExactlyTheBundlesNobodyHolds) {
  ASSERT_TRUE(table.Acquire("a", pathA, false, &error));
  ASSERT_TRUE(table.Acquire("a", pathA, false, &error));
  ASSERT_TRUE(table.Acquire("b", pathB, false, &error));
  auto text = table.LoadAsset("a", "text", BundleAssetKind::Text, &error);
  auto other = table.LoadAsset("b", "other", BundleAssetKind::Binary, &error);
  EXPECT_EQ(table.Holders("a"), 2);
  table.Release("a");
  table.Release("b");
  EXPECT_EQ(table.FreeUnreferenced(), 1u);
  EXPECT_TRUE(table.IsOpen("a"));
  EXPECT_FALSE(table.IsOpen("b"));
  EXPECT_TRUE(text);
  EXPECT_FALSE(other) << "an asset of a closed bundle is gone for every Ref";
  // The first of these takes a from 1 to 0; the second leaves it at 0 and not at -1, so a later
  // acquire would not start from a debt.
  table.Release("a");
  table.Release("a");  // one release too many changes nothing
  EXPECT_EQ(table.Holders("a"), 0);
  EXPECT_EQ(table.FreeUnreferenced(), 1u);
  // The test still has its Ref here: a Ref to an asset does not count as a holder and does not
  // keep the bundle open.
  EXPECT_FALSE(text);
}

TEST_F(BundleTableTest, FreeAllClosesHeldBundlesAndStartsANewGeneration) {
  ASSERT_TRUE(table.Acquire("a", pathA, false, &error));
  ASSERT_TRUE(table.Acquire("raw", temp / "not-opened", true, &error)) << "a raw file is only counted";
  auto text = table.LoadAsset("a", "text", BundleAssetKind::Text, &error);
  const uint64_t before = table.generation();
  // The 2 counts the open bundle a and the raw entry, both still held. The generation moves by one
  // for the whole call, not by one for each bundle.
  EXPECT_EQ(table.FreeAll(), 2u);
  EXPECT_EQ(table.openCount(), 0u);
  EXPECT_FALSE(text);
  EXPECT_EQ(table.generation(), before + 1);
}

TEST_F(BundleTableTest, RefusesTruncatedCorruptedAndMissingFiles) {
  std::string bytes = *engine::files::ReadText(pathA);
  TestContent::Write(temp / "truncated", bytes.substr(0, bytes.size() / 2));
  std::string corrupted = bytes;
  // XOR with a nonzero value always changes the byte, so this copy differs from the sound file
  // while keeping its length.
  corrupted[2] ^= 0x55;
  TestContent::Write(temp / "corrupted", corrupted);
  for (const char* name : {"truncated", "corrupted", "missing"}) {
    // Cleared on each pass, so that a message left by the previous file cannot satisfy the check
    // below.
    error.clear();
    EXPECT_FALSE(table.Acquire(name, temp / name, false, &error)) << name;
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
  }
  // A refused file leaves no entry behind in the table.
  EXPECT_EQ(table.openCount(), 0u);
}

}  // namespace
