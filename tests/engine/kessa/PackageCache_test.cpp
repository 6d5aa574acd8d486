// The package cache on disk: the active version and saved manifests survive a restart only when
// sound, a tampered or hostile file is ignored with an error, and the clean-up removes exactly the
// unlisted files inside the package's own folders.
#include "engine/kessa/PackageCache.h"

#include <gtest/gtest.h>

#include "TestContent.h"
#include "engine/kessa/ManifestFiles.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kessa::PackageCache;
using kessa_test::TestAsset;
using kessa_test::TestContent;

class PackageCacheTest : public ::testing::Test {
 protected:
  PackageCacheTest() : cache("DefaultPackage", temp / "kessu" / "DefaultPackage") {}
  testing_support::TempDir temp;
  testing_support::LogCapture log;
  PackageCache cache;
};

TEST_F(PackageCacheTest, ActiveVersionRoundTripsAndHostileTextIsIgnored) {
  EXPECT_FALSE(cache.ReadActiveVersion());
  ASSERT_TRUE(cache.WriteActiveVersion("1.0.2"));
  EXPECT_EQ(cache.ReadActiveVersion(), "1.0.2");
  for (const char* hostile : {"../../etc", "/abs", "a b", ""}) {
    TestContent::Write(cache.root() / "active.version", hostile);
    EXPECT_FALSE(cache.ReadActiveVersion()) << hostile;
  }
  EXPECT_GE(log.texts(engine::LogLevel::Error).size(), 4u);
}

TEST_F(PackageCacheTest, SavedManifestReadsBackOnlyWhileItMatchesItsDigest) {
  TestContent content("DefaultPackage", "1.0.2");
  content.AddBundle("ui", {{"AOT_txt", kessa::AssetType::Text, "sound"}});
  const std::string json = content.Json();
  ASSERT_TRUE(cache.SaveManifest("1.0.2", json, kessa::ManifestFiles::HashText(json)));
  std::string error;
  auto manifest = cache.ReadManifest("1.0.2", &error);
  ASSERT_TRUE(manifest) << error;
  EXPECT_EQ(*manifest, content.manifest);

  // Another package's or version's manifest under this name is refused.
  TestContent other("OtherPackage", "1.0.2");
  const std::string otherJson = other.Json();
  ASSERT_TRUE(cache.SaveManifest("1.0.2", otherJson, kessa::ManifestFiles::HashText(otherJson)));
  EXPECT_FALSE(cache.ReadManifest("1.0.2", &error));
  EXPECT_EQ(error, "it belongs to another package or version");

  // A byte changed on disk after saving.
  ASSERT_TRUE(cache.SaveManifest("1.0.2", json, kessa::ManifestFiles::HashText(json)));
  std::string changed = json;
  changed[changed.size() / 2] ^= 1;
  TestContent::Write(cache.manifestsFolder() / "PackageManifest_DefaultPackage_1.0.2.json", changed);
  EXPECT_FALSE(cache.ReadManifest("1.0.2", &error));
  EXPECT_EQ(error, "its text no longer matches its digest");
  EXPECT_FALSE(cache.ReadManifest("../1.0.2", &error));
  EXPECT_FALSE(cache.ReadManifest("9.9.9", &error));
}

// The saved version, manifest and digest moved outside the data folder and links put in their
// place: each reads as absent, with one warning naming the link, and the outside copy is never used.
TEST_F(PackageCacheTest, SavedFilesReplacedByLinksToOutsideCopiesReadAsAbsent) {
  TestContent content("DefaultPackage", "1.0.2");
  content.AddBundle("ui", {{"AOT_txt", kessa::AssetType::Text, "sound"}});
  const std::string json = content.Json();
  const fs::path manifest = cache.manifestsFolder() / "PackageManifest_DefaultPackage_1.0.2.json";
  const fs::path hash = cache.manifestsFolder() / "PackageManifest_DefaultPackage_1.0.2.hash";
  const fs::path version = cache.root() / "active.version";
  for (const fs::path& linked : {version, manifest, hash}) {
    SCOPED_TRACE(linked.filename().string());
    ASSERT_TRUE(cache.SaveManifest("1.0.2", json, kessa::ManifestFiles::HashText(json)));
    ASSERT_TRUE(cache.WriteActiveVersion("1.0.2"));
    ASSERT_TRUE(fs::exists(linked));
    const fs::path outside = temp / "outside" / linked.filename();
    fs::create_directories(outside.parent_path());
    fs::rename(linked, outside);
    fs::create_symlink(outside, linked);
    log.Clear();
    std::string error;
    if (linked == version) EXPECT_FALSE(cache.ReadActiveVersion());
    else EXPECT_FALSE(cache.ReadManifest("1.0.2", &error));
    EXPECT_EQ(log.Count("the data file " + linked.string() + " is a link; it is not followed"), 1u) << log.Dump();
    fs::remove(linked);
  }
}

TEST_F(PackageCacheTest, CleanUpRemovesOnlyUnlistedFilesInsideItsFolders) {
  auto put = [&](const fs::path& path) { TestContent::Write(path, "x"); };
  put(cache.FilePath("keep"));
  put(cache.FilePath("stale"));
  put(cache.FilePath("busy"));
  put(cache.PartialPath("keep"));     // a partial download of a listed file: kept for a resume
  put(cache.PartialPath("stale"));
  put(cache.TempPath("keep"));        // a leftover of a download that did not finish
  put(cache.TempPath("busy"));        // a download in flight
  put(cache.filesFolder() / "sub" / "inner");  // a folder is never descended into
  put(temp / "outside");
  fs::create_symlink(temp / "outside", cache.FilePath("link"));
  const std::string json = "{}";
  ASSERT_TRUE(cache.SaveManifest("1.0.1", json, kessa::ManifestFiles::HashText(json)));
  ASSERT_TRUE(cache.SaveManifest("1.0.2", json, kessa::ManifestFiles::HashText(json)));

  size_t removed = cache.RemoveUnlisted({"keep"}, "1.0.2", {"busy"});

  EXPECT_EQ(removed, 6u);  // stale, stale.part, keep's temp, the link, two files of 1.0.1
  EXPECT_TRUE(fs::exists(cache.FilePath("keep")));
  EXPECT_FALSE(fs::exists(cache.FilePath("stale")));
  EXPECT_TRUE(fs::exists(cache.FilePath("busy")));
  EXPECT_TRUE(fs::exists(cache.PartialPath("keep")));
  EXPECT_FALSE(fs::exists(cache.PartialPath("stale")));
  EXPECT_TRUE(fs::exists(cache.filesFolder() / "sub" / "inner"));
  EXPECT_TRUE(fs::exists(temp / "outside")) << "a link is removed, never what it points at";
  EXPECT_FALSE(fs::is_symlink(cache.FilePath("link")));
  EXPECT_TRUE(cache.ReadManifestHash("1.0.2"));
  EXPECT_FALSE(cache.ReadManifestHash("1.0.1"));
  size_t tempsLeft = 0;
  for (auto& e : fs::directory_iterator(cache.tempFolder())) tempsLeft += e.path().extension() == ".tmp";
  EXPECT_EQ(tempsLeft, 1u) << "only the busy download's temporary file stays";
}

TEST_F(PackageCacheTest, CleanUpOfAMissingFolderRemovesNothing) {
  EXPECT_EQ(cache.RemoveUnlisted({}, "1.0.0", {}), 0u);
}

}  // namespace
