// Atomic writes in a folder other programs can write to: a link placed where the temporary file
// goes is never written through.
#include "engine/io/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/LogCapture.h"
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

// The temporary name stays within the name limit whenever the target's own name fits, however
// close to the limit that is.
TEST(FilesTest, AtomicWriteTakesEveryNameThatFitsTheLimit) {
  testing_support::TempDir temp;
  for (const size_t length : {size_t{1}, size_t{200}, size_t{234}, size_t{235}, size_t{242}, size_t{255}}) {
    const fs::path target = temp / std::string(length, 'k');
    EXPECT_TRUE(engine::files::WriteAtomic(target, std::string_view("v1"))) << length;
    EXPECT_TRUE(engine::files::WriteAtomic(target, std::string_view("v2"))) << length;
    EXPECT_EQ(engine::files::ReadText(target), "v2") << length;
  }
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path())) ++entries;
  EXPECT_EQ(entries, 6u) << "no temporary file is left";
  EXPECT_FALSE(engine::files::WriteAtomic(temp / std::string(256, 'k'), std::string_view("v"))) << "over the limit";
}

TEST(FilesTest, AtomicWriteKeepsTheTargetsPermissions) {
  testing_support::TempDir temp;
  const fs::path target = temp.Write("private", "old");
  for (const auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
    fs::permissions(target, mode);
    ASSERT_TRUE(engine::files::WriteAtomic(target, std::string_view("new")));
    EXPECT_EQ(fs::status(target).permissions(), mode) << std::oct << static_cast<int>(mode);
  }
}

// A link in the target's place is replaced by the written file, which takes nothing from what the
// link points at: an open outside file does not make the new one open to every user.
TEST(FilesTest, AtomicWriteOverALinkTakesNoPermissionsFromItsTarget) {
  testing_support::TempDir temp, outside;
  const fs::path open = outside.Write("open", "outside");
  fs::permissions(open, fs::perms(0666));  // beyond the umask, as another user may have left it
  fs::create_symlink(open, temp / "private");
  const fs::path plain = temp / "plain";
  ASSERT_TRUE(engine::files::WriteAtomic(plain, std::string_view("new")));
  ASSERT_TRUE(engine::files::WriteAtomic(temp / "private", std::string_view("new")));
  EXPECT_FALSE(fs::is_symlink(temp / "private"));
  EXPECT_EQ(fs::status(temp / "private").permissions(), fs::status(plain).permissions());
  EXPECT_EQ(fs::status(open).permissions(), fs::perms(0666));
  EXPECT_EQ(engine::files::ReadText(open), "outside");
}

// Only names of the atomic write's exact form go, only in the folder itself, never this
// process's own and never a folder; a link goes itself, its target stays.
TEST(FilesTest, AtomicWriteLeftoversOfEndedProcessesAreRemoved) {
  testing_support::TempDir temp, outside;
  const std::string own = std::to_string(::getpid());
  const std::vector<std::string> leftovers = {"prefs.json.tmp-11174-12", "a.tmp-1-0", "active.version.tmp-99999-3",
                                              "linked.tmp-5-5"};
  const std::vector<std::string> kept = {"prefs.json", "x.tmp-" + own + "-1", ".tmp-1-2", "a.tmp-1-", "a.tmp--2",
                                         "a.tmp-1-2x", "a.tmp-x-2", "a.tmp1-2", "a.tmp-1-2.json", "tmp-1-2",
                                         "folder.tmp-7-7", "sub"};
  for (const auto& name : leftovers) temp.Write(name, "left");
  for (const auto& name : kept) temp.Write(name, "keep");
  fs::remove(temp / "linked.tmp-5-5");
  fs::create_symlink(outside.Write("target", "untouched"), temp / "linked.tmp-5-5");
  fs::remove(temp / "folder.tmp-7-7");
  fs::create_directory(temp / "folder.tmp-7-7");
  fs::remove(temp / "sub");
  temp.Write("sub/deep.tmp-3-3", "below");

  EXPECT_EQ(engine::files::RemoveAtomicWriteLeftovers(temp.path()), leftovers.size());
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp.path())) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>(kept.begin(), kept.end()));
  EXPECT_TRUE(fs::exists(temp / "sub" / "deep.tmp-3-3"));
  EXPECT_EQ(engine::files::ReadText(outside / "target"), "untouched");
}

// The data folder's own files are read only when they are regular files there: a link in place of
// one reads as absent with one warning naming it, whatever it points at, and its target is never
// opened; a missing file, a folder or a named pipe read as absent without a word.
TEST(FilesTest, OwnFilesAreNeverReadThroughALink) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& outside)> make;
    std::optional<std::string> text;
    bool warned;
  };
  const Case cases[] = {
      {"regular file", [](const fs::path& f, const fs::path&) { ASSERT_TRUE(engine::files::WriteAtomic(f, std::string_view("mine"))); },
       "mine", false},
      {"empty file", [](const fs::path& f, const fs::path&) { ASSERT_TRUE(engine::files::WriteAtomic(f, std::string_view())); }, "", false},
      {"missing", [](const fs::path&, const fs::path&) {}, std::nullopt, false},
      {"link to an outside file", [](const fs::path& f, const fs::path& o) { fs::create_symlink(o / "target", f); },
       std::nullopt, true},
      {"link to nothing", [](const fs::path& f, const fs::path& o) { fs::create_symlink(o / "none", f); },
       std::nullopt, true},
      {"link to an outside folder", [](const fs::path& f, const fs::path& o) { fs::create_directory_symlink(o, f); },
       std::nullopt, true},
      {"folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }, std::nullopt, false},
      {"named pipe", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir data, outside;
    outside.Write("target", "outside");
    const fs::path file = data / "active.version";
    c.make(file, outside.path());
    testing_support::LogCapture log;
    EXPECT_EQ(engine::files::ReadOwnText(file), c.text);
    const auto bytes = engine::files::ReadOwnBytes(file);
    EXPECT_EQ(bytes.has_value(), c.text.has_value());
    if (bytes && c.text) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.text);
    }
    const int fd = engine::files::OpenOwnFile(file);
    EXPECT_EQ(fd >= 0, c.text.has_value());
    if (fd >= 0) ::close(fd);
    const std::string warning = "the data file " + file.string() + " is a link; it is not followed";
    EXPECT_EQ(log.Count(warning), c.warned ? 3u : 0u) << log.Dump();  // one line per read
    EXPECT_EQ(log.lines().size(), c.warned ? 3u : 0u) << log.Dump();
    EXPECT_EQ(engine::files::ReadText(outside / "target"), "outside");
  }
}

}  // namespace
