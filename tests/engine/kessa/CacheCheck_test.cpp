// The boot check of cached files: each level catches what it should (a missing file, a wrong size,
// wrong content of the right size), and a file that fails is deleted so that it downloads again.
#include "engine/kessa/CacheCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/kessa/ManifestDigest.h"
#include "support/TempDir.h"

namespace {

using kessa::CacheCheck;
using kessa::CheckLevel;

class CacheCheckTest : public ::testing::Test {
 protected:
  CacheCheck::Entry Entry(const std::string& name, const std::string& expected, const std::string* onDisk) {
    CacheCheck::Entry e{name, temp / name, expected.size(), kessa::ManifestDigest::Sha256Hex(expected)};
    if (onDisk) temp.Write(name, *onDisk);
    return e;
  }
  std::vector<CacheCheck::Entry> Files() {
    const std::string good = "content of the file", shortened = "content", changed = "CONTENT of the file";
    return {Entry("good", good, &good), Entry("missing", good, nullptr), Entry("size", good, &shortened),
            Entry("content", good, &changed)};
  }
  testing_support::TempDir temp;
};

TEST_F(CacheCheckTest, EachLevelCatchesWhatItShould) {
  struct Case {
    int level;
    std::set<std::string> passed;
  };
  const Case cases[] = {
      {0, {"good", "size", "content"}},
      {1, {"good", "content"}},
      {2, {"good"}},
      {7, {"good"}},   // an unknown level counts as high
      {-1, {"good"}},
  };
  for (const Case& c : cases) {
    auto entries = Files();
    CacheCheck check(entries, kessa::CheckLevelFromNumber(c.level));
    CacheCheck::Result result = check.Take();
    EXPECT_EQ(result.passed, c.passed) << "level " << c.level;
    for (const auto& e : entries) {
      EXPECT_EQ(std::filesystem::exists(e.path), c.passed.count(e.cacheName) > 0)
          << e.cacheName << " at level " << c.level << ": a failed file is deleted, a passed one kept";
    }
  }
}

TEST_F(CacheCheckTest, ReportsDeletedFilesAndFinishes) {
  CacheCheck check(Files(), CheckLevel::High);
  while (!check.finished()) std::this_thread::yield();
  auto result = check.Take();
  std::sort(result.removed.begin(), result.removed.end());
  EXPECT_EQ(result.removed, (std::vector<std::string>{"content", "size"}));  // "missing" was never there
}

}  // namespace

namespace {

// Whether this process has the file open: the check's worker holds it open while it hashes.
bool IsOpenHere(const std::filesystem::path& file) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    if (std::filesystem::read_symlink(fd.path(), ec) == file) return true;
  }
  return false;
}

// A download moves a verified file over a cached one while the check still hashes the old one: the
// check fails the old file but leaves the new one in place.
TEST_F(CacheCheckTest, AFileMovedInWhileTheOldOneIsCheckedIsNotDeleted) {
  const std::string good(std::size_t{64} << 20, 'g');
  std::string bad = good;
  bad[bad.size() / 2] = 'b';
  auto entry = Entry("big", good, &bad);
  temp.Write("incoming", good);
  CacheCheck check({entry}, CheckLevel::High);
  // Move the new file in only once the worker hashes the old one (hashing 64 MB leaves time).
  const auto path = std::filesystem::canonical(temp / "big");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!IsOpenHere(path) && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  ASSERT_TRUE(IsOpenHere(path)) << "the check never opened the old file";
  std::filesystem::rename(temp / "incoming", temp / "big");
  CacheCheck::Result result = check.Take();
  EXPECT_TRUE(result.passed.empty()) << "the old file failed";
  EXPECT_TRUE(result.removed.empty());
  ASSERT_TRUE(std::filesystem::exists(temp / "big")) << "the file moved in stays";
  EXPECT_EQ(std::filesystem::file_size(temp / "big"), good.size());
}

}  // namespace
