// The boot check of cached files: each level catches what it should (a missing file, a wrong size,
// wrong content of the right size), and a file that fails is deleted so that it downloads again.
#include "engine/kessa/CacheCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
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
