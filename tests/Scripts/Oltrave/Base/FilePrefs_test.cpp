#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/FilePrefs.h"
#include "engine/io/Files.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

class FilePrefsTest : public EngineTest {};

TEST_F(FilePrefsTest, ValuesLiveInOneFilePerKeyInTheWritableFolder) {
  EXPECT_FALSE(FilePrefs::FileHasKey("HotfixName"));
  FilePrefs::FileSetKeyString("HotfixName", "branch-7");
  EXPECT_TRUE(FilePrefs::FileHasKey("HotfixName"));
  // The file name is the key behind a fixed prefix. Changing the prefix would orphan values that
  // are already stored.
  EXPECT_EQ(*files::ReadText(writable / "___FilePrefs_HotfixName"), "branch-7");
  EXPECT_EQ(FilePrefs::FildGetKeyString("HotfixName"), "branch-7");
  FilePrefs::FileSetKeyInt("count", -12);
  // Integers are stored as decimal text, so the same file can be read back either way.
  EXPECT_EQ(FilePrefs::FildGetKeyString("count"), "-12");
  EXPECT_EQ(FilePrefs::FildGetKeyInt("count"), -12);
  FilePrefs::FileDeleteKey("HotfixName");
  EXPECT_FALSE(FilePrefs::FileHasKey("HotfixName"));
  FilePrefs::FileDeleteKey("HotfixName");  // a missing file is not an error
  EXPECT_TRUE(log.lines().empty());
  for (auto& entry : std::filesystem::directory_iterator(writable))  // nothing half-written is left
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(FilePrefsTest, MissingFilesReadAsEmptyTextAndMinusOneWithoutALogLine) {
  EXPECT_EQ(FilePrefs::FildGetKeyString("OverrideCDN"), "");
  // A stored -1 reads the same as a missing key. Callers that need to tell them apart have to ask
  // FileHasKey.
  EXPECT_EQ(FilePrefs::FildGetKeyInt("OverrideCDN"), -1);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(FilePrefsTest, IntegersAllowBlanksAndOneSignAndNothingElse) {
  struct Case {
    const char* text;
    int value;
  };
  // 2147483648 is one past the int range and gives -1 instead of wrapping. The smallest int is
  // spelled as a subtraction because 2147483648 does not fit an int literal, so negating it would
  // not give an int.
  const Case cases[] = {
      {" 42 ", 42},          {"\t+7\r\n", 7},      {"-0", 0},          {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},            {"2147483648", -1}, {"42a", -1},
      {"4 2", -1},           {"", -1},             {"+-5", -1},        {"0x10", -1},
      {"\xEF\xBB\xBF" "15", 15},                   {"1.0", -1},        {"-", -1},
  };
  for (const Case& c : cases) {
    FilePrefs::FileSetKeyString("n", c.text);
    EXPECT_EQ(FilePrefs::FildGetKeyInt("n"), c.value) << '"' << c.text << '"';
  }
}

TEST_F(FilePrefsTest, AByteOrderMarkIsDroppedOnReading) {
  // Written straight to disk, bypassing the setter, so the mark is certain to be in the file when
  // the getter opens it.
  temp.Write("data/___FilePrefs_HotfixName", "\xEF\xBB\xBF" "热更新");
  EXPECT_EQ(FilePrefs::FildGetKeyString("HotfixName"), "热更新");
}

// Other programs may write the data folder: a key file that is a link reads as a missing key,
// whatever it points at, and the outside file stays as it was.
TEST_F(FilePrefsTest, AKeyFileThatIsALinkReadsAsAMissingKey) {
  const auto outside = temp.Write("outside/cdn", "http://127.0.0.1:1/evil");
  std::filesystem::create_symlink(outside, writable / "___FilePrefs_OverrideCDN");
  EXPECT_FALSE(FilePrefs::FileHasKey("OverrideCDN"));
  EXPECT_EQ(FilePrefs::FildGetKeyString("OverrideCDN"), "");
  EXPECT_EQ(FilePrefs::FildGetKeyInt("OverrideCDN"), -1);
  const std::string warning =
      "the data file " + (writable / "___FilePrefs_OverrideCDN").string() + " is a link; it is not followed";
  EXPECT_EQ(log.Count(warning), 3u) << log.Dump();
  EXPECT_EQ(*files::ReadText(outside), "http://127.0.0.1:1/evil");
}

TEST_F(FilePrefsTest, KeysThatCouldLeaveTheFolderAreRefusedLikeMissingKeys) {
  temp.Write("secret", "7");
  temp.Write("data/___FilePrefs_x/inner", "7");
  const std::string keys[] = {"../../secret", "x/inner", "x\\inner", "..", "a..b", "C:evil", std::string("a\0b", 3)};
  for (const std::string& key : keys) {
    log.Clear();
    EXPECT_FALSE(FilePrefs::FileHasKey(key)) << key;
    EXPECT_EQ(FilePrefs::FildGetKeyString(key), "") << key;
    EXPECT_EQ(FilePrefs::FildGetKeyInt(key), -1) << key;
    FilePrefs::FileSetKeyString(key, "written");
    FilePrefs::FileDeleteKey(key);
    EXPECT_EQ(log.texts(LogLevel::Error).size(), 5u) << key;
  }
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "FilePrefs refused the key \"a\\x00b\": a key must not hold a path separator, \"..\", \":\" or a NUL"));
  log.Clear();
  EXPECT_FALSE(FilePrefs::FileHasKey("x\n/y"));  // outside text escaped as in every log line
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "FilePrefs refused the key \"x\\n/y\": a key must not hold a path separator, \"..\", \":\" or a NUL"));
  EXPECT_EQ(*files::ReadText(temp / "secret"), "7");
  EXPECT_EQ(*files::ReadText(temp / "data/___FilePrefs_x/inner"), "7");
  EXPECT_FALSE(std::filesystem::exists(temp / "___FilePrefs_secret"));
}

TEST_F(FilePrefsTest, AFailedWriteIsLoggedAndLeavesNoTemporaryFile) {
  // A folder where the key's file belongs: the rename over it fails, whoever runs the test.
  std::filesystem::create_directories(writable / "___FilePrefs_k" / "keep");
  FilePrefs::FileSetKeyString("k", "new");
  EXPECT_TRUE(log.Has(LogLevel::Error, "FilePrefs could not write the key k"));
  EXPECT_TRUE(std::filesystem::is_directory(writable / "___FilePrefs_k" / "keep"));
  EXPECT_EQ(FilePrefs::FildGetKeyString("k"), "");
  size_t entries = 0;
  for (auto& entry : std::filesystem::directory_iterator(writable)) entries += entry.exists();
  // The one entry is the blocking folder itself; a leftover temporary file would make it two.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
