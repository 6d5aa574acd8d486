// Preload-list lines and the per-scene record of loaded keys, written out and read back.
#include <gtest/gtest.h>

#include "Scripts/Oltrave/FileSystem/Downloader/AssetRecordList.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "engine/io/Files.h"
#include "support/EngineTest.h"

using namespace Vantor;
using engine::LogLevel;
using testing_support::EngineTest;

namespace {

// Checks how AssetRecordList turns one line of a preload list into a key and a time, how a record
// collects keys while frames advance, and how the record is saved as a text file. Each record is
// filled through AddKey or AddSyncKey, then either inspected in memory or written below the temp
// folder and compared as text. The saved form is one key|time line per key, which the parser
// accepts again. The last test covers the static preload time, which depends on a setting shared
// by the whole process.
class AssetRecordListTest : public EngineTest {
 protected:
  // Mirrors the place SaveLoadedStreamName writes to, so tests can read the file back without
  // asking the record for its path.
  std::filesystem::path ListPath(const std::string& name) const {
    return temp / "Bundles/script/bundles/room_assets_list" / (name + ".txt");
  }
};

struct LineCase {
  const char* line;
  const char* key;
  float time;
  bool logged;
};

// A line is split at |, ; and =, and empty pieces are dropped: "Fish_prefab|;=3" gives two pieces,
// key and time. One or two pieces are accepted, and a time that is not a number becomes 0. Three
// pieces, or separators with nothing between them, log an error and leave the key empty; an empty
// line gives the same empty result without an error.
TEST_F(AssetRecordListTest, ParseReadsAKeyAndAnOptionalTime) {
  const LineCase cases[] = {
      {"", "", 0, false},
      {"Fish_prefab", "Fish_prefab", 0, false},
      {"Fish_prefab|1.5", "Fish_prefab", 1.5f, false},
      {"Fish_prefab;2", "Fish_prefab", 2, false},
      {"Fish_prefab=0.25", "Fish_prefab", 0.25f, false},
      {"Fish_prefab|;=3", "Fish_prefab", 3, false},
      {"|Fish_prefab|", "Fish_prefab", 0, false},
      {"Fish_prefab|soon", "Fish_prefab", 0, false},
      {"a|b|c", "", 0, true},
      {"|;=", "", 0, true},
  };
  for (const LineCase& c : cases) {
    log.Clear();
    AssetRecordList::Info info;
    // Stale values show that Parse resets both fields, on lines it rejects too; a reused parser
    // would otherwise carry over the previous line's key.
    info.key = "left over";
    info.time = 9;
    info.Parse(c.line);
    EXPECT_EQ(info.key, c.key) << c.line;
    EXPECT_EQ(info.time, c.time) << c.line;
    EXPECT_EQ(log.Has(LogLevel::Error, std::string("AssetRecordList info parse failed:") + c.line), c.logged) << c.line;
    // The exact count also rules out additional messages beside the expected one.
    EXPECT_EQ(log.lines().size(), c.logged ? 1u : 0u) << c.line;
  }
}

// Times count from the construction of the record, not from the start of the clock. Fish_prefab
// comes 5 frames of 0.1 s later, at 0.5 s, and Bg_png after 10 more, at 1.5 s. The second
// Fish_prefab leaves the first entry as it was; otherwise its time would read 1.5 too.
TEST_F(AssetRecordListTest, KeysAreRecordedOnceWithTheTimeOfTheirFirstLoad) {
  Frames(30, 0.1);  // the record starts at 3 s
  AssetRecordList record("Room1");
  Frames(5, 0.1);
  record.AddKey("Fish_prefab");
  Frames(10, 0.1);
  record.AddKey("Fish_prefab");
  record.AddKey("Bg_png");
  ASSERT_EQ(record.keys().size(), 2u);
  ASSERT_NE(record.FindKey("Fish_prefab"), nullptr);
  EXPECT_NEAR(record.FindKey("Fish_prefab")->time, 0.5f, 1e-4);
  EXPECT_NEAR(record.FindKey("Bg_png")->time, 1.5f, 1e-4);
  EXPECT_EQ(record.FindKey("fish_prefab"), nullptr) << "case-sensitive";
}

// Bg_png is dropped, and the repeated Fish_prefab is kept once.
TEST_F(AssetRecordListTest, AddSyncKeyRecordsTemplatesOnly) {
  AssetRecordList record("Room1");
  record.AddSyncKey("Bg_png");
  record.AddSyncKey("Fish_prefab");
  record.AddSyncKey("Fish_prefab");
  ASSERT_EQ(record.keys().size(), 1u);
  EXPECT_EQ(record.keys()[0].key, "Fish_prefab");
}

TEST_F(AssetRecordListTest, TheSavedListReadsBackThroughTheParser) {
  AssetRecordList record("Room1");
  record.AddKey("Fish_prefab");
  // Three steps of 0.25 s add up to 0.75 without binary rounding, so the file text can be compared
  // exactly.
  Frames(3, 0.25);
  record.AddKey("Bg_png");
  ASSERT_TRUE(record.SaveLoadedStreamName());
  auto text = engine::files::ReadText(ListPath("Room1"));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "Fish_prefab|0\nBg_png|0.75\n");

  AssetRecordList other("Room1");
  other.AddKey("Only_prefab");
  ASSERT_TRUE(other.SaveLoadedStreamName("Room1"));  // replaced whole
  text = engine::files::ReadText(ListPath("Room1"));
  EXPECT_EQ(*text, "Only_prefab|0\n");
  // The parser takes a single line, so the text is cut before its newline. commonParser is a
  // static object, and its fields hold the result of the latest Parse.
  AssetRecordList::commonParser.Parse(text->substr(0, text->find('\n')));
  EXPECT_EQ(AssetRecordList::commonParser.key, "Only_prefab");
}

TEST_F(AssetRecordListTest, FileNamesThatLeaveTheListFolderAreRefused) {
  AssetRecordList record("Room1");
  record.AddKey("Fish_prefab");
  // Covers the parent folder, subfolders with either slash, and an absolute path. A refusal
  // returns false and logs the name.
  for (const char* name : {"../escape", "..", "sub/Room1", "sub\\Room1", "/abs"}) {
    log.Clear();
    EXPECT_FALSE(record.SaveLoadedStreamName(name)) << name;
    EXPECT_TRUE(log.Has(LogLevel::Error, std::string("AssetRecordList SaveLoadedStreamName refused the file name:") + name))
        << name;
  }
  // With .txt appended, "../escape" would have landed one level above the list folder.
  EXPECT_FALSE(engine::files::Exists(temp / "Bundles/script/bundles/escape.txt"));
  EXPECT_FALSE(engine::files::Exists(temp / "Bundles/script/bundles/room_assets_list/sub"));
}

TEST_F(AssetRecordListTest, AFailedWriteReachesTheCaller) {
  // A file where the list folder should be: the write cannot happen.
  temp.Write("Bundles/script/bundles/room_assets_list", "not a folder");
  AssetRecordList record("Room1");
  // An input/output failure arrives as an exception, unlike a refused name, which returns false.
  EXPECT_THROW(record.SaveLoadedStreamName(), std::runtime_error);
}

TEST_F(AssetRecordListTest, PreloadTimeHoldsOnlyWithBackgroundLoading) {
  AssetRecordList::preloadTime = 20;
  FileSystemSetting::assetBackgroundLoad = true;
  EXPECT_EQ(AssetRecordList::GetPreloadTime(), 20);
  FileSystemSetting::assetBackgroundLoad = false;
  EXPECT_EQ(AssetRecordList::GetPreloadTime(), 3600);
  // Both settings are static and outlive this test, so they are put back by hand.
  FileSystemSetting::assetBackgroundLoad = true;
  AssetRecordList::preloadTime = 3600;
}

}  // namespace
