// The set-up in host play mode: the saved active manifest is loaded so an offline start runs on
// the cache, each check level catches what it should, unsound saved state is ignored with an error,
// and the manifest shipped with the application serves when nothing is saved.
#include "engine/kessa/PackageSetup.h"

#include <gtest/gtest.h>

#include "KessaTest.h"
#include "engine/core/TextAsset.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/ShippedFileList.h"

namespace {

using kessa::AssetType;
using kessa::Manager;
using kessa_test::KessaTest;
using kessa_test::TestContent;

class PackageSetupTest : public KessaTest {
 protected:
  PackageSetupTest() : content("DefaultPackage", "1.0.3") {
    good = content.AddBundle("good", {{"good_txt", AssetType::Text, "good bytes"}});
    missing = content.AddBundle("missing", {{"missing_txt", AssetType::Text, "missing bytes"}});
    sized = content.AddBundle("sized", {{"sized_txt", AssetType::Text, "sized bytes"}});
    changed = content.AddBundle("changed", {{"changed_txt", AssetType::Text, "changed bytes"}});
  }
  // good as it should be, missing absent, sized one byte short, changed with a flipped byte.
  void DamageCache() {
    InstallCached(content, {good, sized, changed});
    std::string bytes = content.BytesOf(sized);
    TestContent::Write(CachedFile(content, sized), bytes.substr(0, bytes.size() - 1));
    bytes = content.BytesOf(changed);
    bytes[bytes.size() - 1] ^= 1;
    TestContent::Write(CachedFile(content, changed), bytes);
  }
  TestContent content;
  size_t good, missing, sized, changed;
};

TEST_F(PackageSetupTest, OfflineStartRunsOnTheSavedManifestAndCache) {
  InstallCached(content, {good, missing, sized, changed});
  auto package = SetUpPackage("DefaultPackage");
  EXPECT_TRUE(package->isSetUp());
  EXPECT_EQ(package->activeVersion(), "1.0.3");
  ASSERT_TRUE(package->manifest());
  EXPECT_EQ(*package->manifest(), content.manifest);
  auto text = package->OpenAsset<engine::TextAsset>("changed_txt");
  ASSERT_TRUE(text->asset()) << text->error();
  EXPECT_EQ(text->As<engine::TextAsset>()->text(), "changed bytes");
  EXPECT_EQ(package->DownloadMissing(5, 3, 60)->totalCount(), 0u);
}

TEST_F(PackageSetupTest, EachCheckLevelCatchesWhatItShould) {
  struct Case {
    int level;
    size_t missingAfterCheck;              // files the check found missing or deleted
    std::vector<std::string> loadable;
  };
  const Case cases[] = {
      {0, 1, {"good_txt", "changed_txt"}},  // low: the file exists (the short one then fails to open)
      {1, 2, {"good_txt", "changed_txt"}},  // middle: and its size
      {2, 3, {"good_txt"}},                 // high: and its digest
      {9, 3, {"good_txt"}},                 // an unknown level: as high
  };
  for (const Case& c : cases) {
    DamageCache();
    kessa::SetupOptions options;
    options.checkLevel = c.level;
    auto package = SetUpPackage("DefaultPackage", options);
    EXPECT_EQ(package->checkLevel(), kessa::CheckLevelFromNumber(c.level));
    EXPECT_EQ(package->DownloadMissing(5, 3, 60)->totalCount(), c.missingAfterCheck) << "level " << c.level;
    std::vector<std::string> loadable;
    for (const char* location : {"good_txt", "missing_txt", "sized_txt", "changed_txt"}) {
      if (package->OpenAsset(location)->status() == kessa::OpStatus::Succeeded) loadable.push_back(location);
    }
    EXPECT_EQ(loadable, c.loadable) << "level " << c.level;
    EXPECT_EQ(std::filesystem::exists(CachedFile(content, changed)), c.level <= 1) << "level " << c.level;
    EXPECT_FALSE(std::filesystem::exists(CachedFile(content, sized)))
        << "level " << c.level << ": a broken file goes, at the check or when it fails to open";
    EXPECT_EQ(package->DownloadMissing(5, 3, 60)->totalCount(), 4 - c.loadable.size());
    Manager::RemovePackage("DefaultPackage");
  }
}

TEST_F(PackageSetupTest, UnsoundSavedStateIsIgnoredWithAnError) {
  InstallCached(content, {good});
  auto manifestPath = CacheRoot("DefaultPackage") / "manifests" / "PackageManifest_DefaultPackage_1.0.3.json";
  std::string json = content.Json();
  json.insert(json.find("\"good\""), " ");  // still JSON, no longer the saved digest's text
  TestContent::Write(manifestPath, json);
  auto package = SetUpPackage("DefaultPackage");
  EXPECT_EQ(package->manifest(), nullptr);
  EXPECT_EQ(package->activeVersion(), "");
  EXPECT_TRUE(logger->Has('E', "no longer matches its digest")) << logger->Dump();
  auto handle = package->OpenAsset("good_txt");
  EXPECT_EQ(handle->status(), kessa::OpStatus::Failed);
  EXPECT_NE(handle->error().find("no manifest is loaded"), std::string::npos);

  TestContent::Write(CacheRoot("SoundPackage") / "active.version", "../../../etc/passwd");
  auto sound = SetUpPackage("SoundPackage");
  EXPECT_EQ(sound->manifest(), nullptr);
  EXPECT_TRUE(logger->Has('E', "saved active version text")) << logger->Dump();
}

TEST_F(PackageSetupTest, TheShippedManifestServesWhenNothingIsSaved) {
  content.WriteShipped(shipped, {good});
  auto folder = shipped / "kessu" / "DefaultPackage";
  const std::string json = content.Json();
  TestContent::Write(folder / "PackageManifest_DefaultPackage.version", "1.0.3");
  TestContent::Write(folder / "PackageManifest_DefaultPackage_1.0.3.json", json);
  TestContent::Write(folder / "PackageManifest_DefaultPackage_1.0.3.hash", kessa::ManifestFiles::HashText(json));
  kessa::SetupOptions options;
  options.shippedFiles = std::make_shared<kessa::ShippedFileList>();
  auto package = SetUpPackage("DefaultPackage", options);
  EXPECT_EQ(package->activeVersion(), "1.0.3");
  auto handle = package->OpenAsset<engine::TextAsset>("good_txt");
  ASSERT_TRUE(handle->asset()) << handle->error();
  EXPECT_EQ(handle->As<engine::TextAsset>()->text(), "good bytes");
  EXPECT_EQ(package->DownloadMissing(5, 3, 60)->totalCount(), 3u) << "shipped files are never downloaded";
}

// Only cached files need the check on the worker: with none (a first start on a shipped manifest)
// the set-up ends inside its call, so the package's update can begin in the same frame.
TEST_F(PackageSetupTest, WithNoFileCachedTheSetUpEndsAtOnceAndWithOneItWaitsForTheCheck) {
  content.WriteShipped(shipped, {});
  auto folder = shipped / "kessu" / "DefaultPackage";
  const std::string json = content.Json();
  TestContent::Write(folder / "PackageManifest_DefaultPackage.version", "1.0.3");
  TestContent::Write(folder / "PackageManifest_DefaultPackage_1.0.3.json", json);
  TestContent::Write(folder / "PackageManifest_DefaultPackage_1.0.3.hash", kessa::ManifestFiles::HashText(json));
  auto first = Manager::AddPackage("DefaultPackage");
  auto setup = first->Setup({});
  EXPECT_EQ(setup->status(), kessa::OpStatus::Succeeded) << setup->error();
  EXPECT_TRUE(first->isSetUp());
  EXPECT_EQ(first->activeVersion(), "1.0.3");
  EXPECT_TRUE(logger->Has('L', "package \"DefaultPackage\" set up with version \"1.0.3\": 0 of 4 files cached")) << logger->Dump();
  EXPECT_EQ(first->DownloadMissing(5, 3, 60)->totalCount(), 4u);
  Manager::RemovePackage("DefaultPackage");

  TestContent::Write(CachedFile(content, good), content.BytesOf(good));
  auto second = Manager::AddPackage("DefaultPackage");
  auto checked = second->Setup({});
  EXPECT_FALSE(checked->isDone()) << "a cached file is checked on the worker";
  ASSERT_TRUE(RunUntil([&] { return checked->isDone(); }));
  EXPECT_EQ(checked->status(), kessa::OpStatus::Succeeded) << checked->error();
  EXPECT_EQ(second->DownloadMissing(5, 3, 60)->totalCount(), 3u);
}

// What atomic writes of a killed process left in the package's folder and its manifests folder
// goes at set-up, with a line; the saved state they were to replace still serves.
TEST_F(PackageSetupTest, SetUpRemovesUnfinishedWritesOfAnEndedProcess) {
  InstallCached(content, {good});
  const auto root = CacheRoot("DefaultPackage");
  TestContent::Write(root / "active.version.tmp-11174-3", "9.9.9");
  TestContent::Write(root / "manifests" / "PackageManifest_DefaultPackage_1.0.4.json.tmp-11174-4", "{");
  TestContent::Write(root / "manifests" / "PackageManifest_DefaultPackage_1.0.4.hash.tmp-11174-5", "0");
  auto package = SetUpPackage("DefaultPackage");
  EXPECT_EQ(package->activeVersion(), "1.0.3");
  std::set<std::string> left;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.path().filename().string().find(".tmp-") != std::string::npos) left.insert(e.path().string());
  EXPECT_TRUE(left.empty()) << *left.begin();
  EXPECT_TRUE(logger->Has('L', "package \"DefaultPackage\": 3 unfinished writes removed")) << logger->Dump();
}

TEST_F(PackageSetupTest, ASecondSetupIsRefused) {
  auto package = SetUpPackage("DefaultPackage");
  auto again = package->Setup({});
  EXPECT_EQ(again->status(), kessa::OpStatus::Failed);
  EXPECT_NE(again->error().find("set up already"), std::string::npos);
}

}  // namespace
