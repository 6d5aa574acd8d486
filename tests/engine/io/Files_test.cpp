// Atomic writes in a folder other programs can write to: a link placed where the temporary file
// goes is never written through.
#include "engine/io/Files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(FilesTest, AtomicWriteReplacesTheFileWithItsData) {
  testing_support::TempDir temp;
  temp.Write("state", "old");
  ASSERT_TRUE(engine::files::WriteAtomic(temp / "state", std::string_view("new")));
  EXPECT_EQ(engine::files::ReadText(temp / "state"), "new");
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    EXPECT_EQ(entry.path().filename(), "state") << "no temporary file is left";
  }
}

TEST(FilesTest, AtomicWriteDoesNotWriteThroughALinkAtItsTemporaryName) {
  testing_support::TempDir temp, outside;
  outside.Write("target", "untouched");
  // The temporary names this process uses first, each taken by a link out of the folder.
  for (int n = 0; n < 4; ++n) {
    const fs::path link = temp.path().string() + "/state.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fs::create_symlink(outside / "target", link);
  }
  ASSERT_TRUE(engine::files::WriteAtomic(temp / "state", std::string_view("new")));
  EXPECT_EQ(engine::files::ReadText(outside / "target"), "untouched");
  EXPECT_EQ(engine::files::ReadText(temp / "state"), "new");
  EXPECT_FALSE(fs::is_symlink(temp / "state"));
}

}  // namespace
