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
