#include "engine/io/DataFolderLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/io/Files.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::DataFolderLock;
using testing_support::TempDir;

TEST(DataFolderLockTest, ASecondOwnerIsRefusedWithTheHolderUntilTheFirstLetsGo) {
  TempDir dir;
  std::string error;
  auto first = DataFolderLock::Take(dir.path(), &error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(engine::files::ReadText(dir / DataFolderLock::kFileName), std::to_string(::getpid()) + "\n");

  auto second = DataFolderLock::Take(dir.path(), &error);
  EXPECT_FALSE(second);
  EXPECT_EQ(error, "the data folder " + dir.path().string() + " is in use by another player (pid " +
                       std::to_string(::getpid()) + ")");

  first.reset();
  error.clear();
  auto third = DataFolderLock::Take(dir.path(), &error);
  EXPECT_TRUE(third) << error;
}

// The new owner removes what atomic writes of a killed one left at the folder's top; a refused
// owner touches nothing.
TEST(DataFolderLockTest, TheOwnerRemovesUnfinishedWritesAtTheTop) {
  TempDir dir;
  dir.Write("prefs.json.tmp-11174-12", "{}");
  dir.Write("___FilePrefs_key.tmp-11174-13", "1");
  dir.Write("prefs.json", "{}");
  dir.Write("kessu/DefaultPackage/active.version.tmp-11174-14", "1.0.0");
  std::string error;
  auto first = DataFolderLock::Take(dir.path(), &error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp-11174-12"));
  EXPECT_FALSE(fs::exists(dir / "___FilePrefs_key.tmp-11174-13"));
  EXPECT_TRUE(fs::exists(dir / "prefs.json"));
  EXPECT_TRUE(fs::exists(dir / "kessu/DefaultPackage/active.version.tmp-11174-14")) << "the package's own to remove";

  dir.Write("late.tmp-11174-15", "x");
  EXPECT_FALSE(DataFolderLock::Take(dir.path(), &error));
  EXPECT_TRUE(fs::exists(dir / "late.tmp-11174-15")) << "only the owner removes";
}

TEST(DataFolderLockTest, ALockFileThatIsALinkOrNotAFileIsRefusedAndNothingIsWritten) {
  TempDir dir;
  const fs::path target = dir.Write("elsewhere.txt", "keep me");
  fs::create_directories(dir / "data" / "folder-as-lock" / DataFolderLock::kFileName);
  fs::create_directories(dir / "data" / "linked");
  fs::create_symlink(target, dir / "data" / "linked" / DataFolderLock::kFileName);
  fs::create_directories(dir / "data" / "fifo");
  ASSERT_EQ(::mkfifo((dir / "data" / "fifo" / DataFolderLock::kFileName).c_str(), 0600), 0);

  struct Case {
    const char* folder;
    const char* reason;
  };
  for (const Case& c : {Case{"linked", "is a link"}, Case{"folder-as-lock", "cannot open the lock file"},
                        Case{"fifo", "is not a regular file"}}) {
    SCOPED_TRACE(c.folder);
    std::string error;
    EXPECT_FALSE(DataFolderLock::Take(dir / "data" / c.folder, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_EQ(engine::files::ReadText(target), "keep me");
}

TEST(DataFolderLockTest, AMissingFolderIsAnErrorNotACrash) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(DataFolderLock::Take(dir / "absent", &error));
  EXPECT_NE(error.find("cannot open the lock file"), std::string::npos) << error;
}

}  // namespace
