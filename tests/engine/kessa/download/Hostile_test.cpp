// A hostile or broken manifest from the server is refused whole with an error and writes nothing:
// no manifest file, no new active version, nothing outside the package's cache folder. The cache
// clean-up after such a failed update deletes nothing, and deletes nothing while no manifest is
// loaded at all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DownloadTest.h"
#include "engine/io/Files.h"
#include "engine/kessa/TextFetch.h"
#include "engine/net/HttpClient.h"

namespace {

using kessa::AssetType;
using kessa::OpStatus;
using kessa_test::DownloadTest;
using kessa_test::Pattern;
using kessa_test::TestContent;
using Json = nlohmann::json;

class HostileTest : public DownloadTest {
 protected:
  HostileTest() {
    content.AddBundle("ui", {{"ui_txt", AssetType::Text, "ui"}});
    content.AddBundle("fx", {{"fx_bin", AssetType::Binary, Pattern(5000, 1)}});
    content.WriteServer(server);
    StartFaultServer();
  }

  // Serves text as the manifest of version 2.0.0, with the digest of digestOf.
  void ServeVersion2(const std::string& text, const std::string& digestOf) {
    faults.AddFile("/PackageManifest_DefaultPackage_2.0.0.json", text);
    faults.AddFile("/PackageManifest_DefaultPackage_2.0.0.hash", kessa::ManifestFiles::HashText(digestOf));
  }

  Json Version2() const {
    Json json = Json::parse(content.Json());
    json["version"] = "2.0.0";
    return json;
  }

  std::set<std::string> FilesUnder(const std::filesystem::path& root) const {
    std::set<std::string> names;
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
      names.insert(std::filesystem::relative(e.path(), root).string());
    return names;
  }
};

TEST_F(HostileTest, AHostileManifestIsRefusedAndWritesNothing) {
  auto package = Bring("DefaultPackage", Options());
  auto job = package->DownloadMissing(2, 1, 10);
  Run(*job);
  ASSERT_EQ(job->status(), OpStatus::Succeeded) << job->error();
  const auto before = FilesUnder(temp.path());

  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    const char* error;
  };
  const Case cases[] = {
      {"a bundle name with ../", [](Json& j) { j["bundles"][0]["name"] = "../../evil"; }, "manifest refused"},
      {"an absolute bundle name", [](Json& j) { j["bundles"][0]["name"] = "/etc/passwd"; }, "manifest refused"},
      {"an extension with ../", [](Json& j) { j["bundles"][0]["extension"] = "../../x"; }, "manifest refused"},
      {"a digest that is a path", [](Json& j) { j["bundles"][0]["sha256"] = "../../../../../../etc/passwd"; }, "manifest refused"},
      {"a location with ../", [](Json& j) { j["assets"][0]["location"] = "../x"; }, "manifest refused"},
      {"a huge size", [](Json& j) { j["bundles"][1]["size"] = uint64_t{1} << 60; }, "manifest refused"},
      {"another package", [](Json& j) { j["package"] = "SoundPackage"; }, "belongs to package"},
      {"another version", [](Json& j) { j["version"] = "9.9.9"; }, "is of version"},
  };
  for (const Case& c : cases) {
    Json json = Version2();
    c.edit(json);
    const std::string text = json.dump();
    ServeVersion2(text, text);
    auto update = package->ActivateVersion("2.0.0", 10);
    ASSERT_TRUE(RunUntil([&] { return update->isDone(); }));
    EXPECT_EQ(update->status(), OpStatus::Failed) << c.what;
    EXPECT_NE(update->error().find(c.error), std::string::npos) << c.what << ": " << update->error();
    EXPECT_EQ(package->activeVersion(), "1.0.0") << c.what;
    EXPECT_EQ(FilesUnder(temp.path()), before) << c.what << ": nothing written anywhere";
  }

  // Not the manifest its digest names, and not JSON at all.
  const std::string sound = Version2().dump();
  ServeVersion2(sound + " ", sound);
  auto mismatch = package->ActivateVersion("2.0.0", 10);
  ASSERT_TRUE(RunUntil([&] { return mismatch->isDone(); }));
  EXPECT_NE(mismatch->error().find("is not the published"), std::string::npos) << mismatch->error();
  ServeVersion2("\x01\x02 not json", "\x01\x02 not json");
  auto garbage = package->ActivateVersion("2.0.0", 10);
  ASSERT_TRUE(RunUntil([&] { return garbage->isDone(); }));
  EXPECT_EQ(garbage->status(), OpStatus::Failed);
  EXPECT_EQ(FilesUnder(temp.path()), before);

  // An empty manifest is checked and parsed like any other: refused once, naming package and
  // version, whether its digest is the SHA-256 of nothing or another one.
  for (const std::string digestOf : {"", "something else"}) {
    ServeVersion2("", digestOf);
    faults.ClearLog();
    auto empty = package->ActivateVersion("2.0.0", 10);
    ASSERT_TRUE(RunUntil([&] { return empty->isDone(); })) << "digest of \"" << digestOf << "\"";
    EXPECT_EQ(empty->status(), OpStatus::Failed);
    EXPECT_EQ(empty->error().rfind("package \"DefaultPackage\": update to version \"2.0.0\" failed: ", 0), 0u)
        << empty->error();
    EXPECT_EQ(faults.CountRequests("/PackageManifest_DefaultPackage_2.0.0.json"), 1u) << empty->error();
    EXPECT_EQ(FilesUnder(temp.path()), before);
  }
  EXPECT_EQ(*engine::files::ReadText(CacheRoot("DefaultPackage") / "active.version"), "1.0.0");

  // The clean-up after the failed updates deletes nothing: every file is listed by version 1.0.0.
  auto prune = package->PruneCache();
  EXPECT_TRUE(prune->isDone());
  EXPECT_EQ(FilesUnder(temp.path()), before);

  // A sound version 2.0.0 then takes over; its clean-up removes what it no longer lists.
  Json next = Version2();
  next["bundles"].erase(1);
  next["assets"].erase(1);
  const std::string nextText = next.dump();
  ServeVersion2(nextText, nextText);
  auto update = package->ActivateVersion("2.0.0", 10);
  ASSERT_TRUE(RunUntil([&] { return update->isDone(); }));
  ASSERT_EQ(update->status(), OpStatus::Succeeded) << update->error();
  package->PruneCache();
  EXPECT_TRUE(std::filesystem::exists(CachedFile(content, 0)));
  EXPECT_FALSE(std::filesystem::exists(CachedFile(content, 1)));
  EXPECT_FALSE(std::filesystem::exists(CacheRoot("DefaultPackage") / "manifests" / "PackageManifest_DefaultPackage_1.0.0.json"));
}

TEST_F(HostileTest, CleanUpWithoutAManifestDeletesNothing) {
  TestContent::Write(CacheRoot("DefaultPackage") / "files" / "left-over", "x");
  TestContent::Write(CacheRoot("DefaultPackage") / "temp" / "left-over.part", "x");
  auto package = SetUpPackage("DefaultPackage", Options());
  faults.SetGlobalFault([] {
    testing_support::Fault down;
    down.status = 503;
    return down;
  }());
  auto update = package->ActivateVersion("1.0.0", 10);
  ASSERT_TRUE(RunUntil([&] { return update->isDone(); }));
  EXPECT_EQ(update->status(), OpStatus::Failed);
  const auto before = FilesUnder(temp.path());
  auto prune = package->PruneCache();
  EXPECT_EQ(prune->status(), OpStatus::Succeeded);
  EXPECT_EQ(FilesUnder(temp.path()), before);
  EXPECT_TRUE(logger->Has('W', "no manifest is loaded, so no cache file is removed"));
}

// The size limit holds on the network side as the bytes arrive: a server that sends more than the
// limit and then holds the connection open has its transfer ended without a frame polling it.
TEST_F(HostileTest, ATextFetchEndsOnTheNetworkSideOnceTheBodyOutgrowsItsLimit) {
  faults.AddFile("/huge.hash", Pattern(200000, 7));
  testing_support::Fault hold;
  hold.stallAt = 100000;
  faults.SetFault("/huge.hash", hold);
  kessa::TextFetch fetch({faults.Url("/huge.hash")}, 30, 4096);
  EXPECT_TRUE(engine::net::HttpClient::Shared().WaitUntilIdle(std::chrono::seconds(3)))
      << "the transfer still runs, holding what it received";
  Step();
  EXPECT_TRUE(fetch.Poll());
  EXPECT_FALSE(fetch.succeeded());
  EXPECT_NE(fetch.error().find("larger than 4096"), std::string::npos) << fetch.error();
}

// The data folder is untrusted: what a link in it points at is never read as a cached file nor
// written to, and a cache folder that is a link or a file is replaced by a new empty folder.
class LinkedDataTest : public HostileTest {
 protected:
  std::filesystem::path Outside(const std::string& name, const std::string& bytes) {
    const auto path = temp / "outside" / name;
    std::filesystem::create_directories(path.parent_path());
    TestContent::Write(path, bytes);
    return path;
  }
  size_t Fx() const { return 1; }
};

// Every folder the cache needs, as a link to an outside folder or as a plain file: set-up removes
// it, makes an empty folder there and names it in a warning; the update and the download then land
// in the cache, and the outside folder keeps exactly what it had.
TEST_F(LinkedDataTest, ACacheFolderThatIsALinkOrAFileIsReplacedByAnEmptyFolder) {
  const std::filesystem::path cacheRoot = CacheRoot("DefaultPackage").parent_path();
  const std::vector<std::filesystem::path> folders = {cacheRoot, CacheRoot("DefaultPackage"),
                                                      CacheRoot("DefaultPackage") / "files",
                                                      CacheRoot("DefaultPackage") / "temp",
                                                      CacheRoot("DefaultPackage") / "manifests"};
  for (const auto& folder : folders) {
    for (const bool link : {true, false}) {
      SCOPED_TRACE(folder.string() + (link ? " as a link" : " as a file"));
      kessa::Manager::RemovePackage("DefaultPackage");
      std::filesystem::remove_all(cacheRoot);
      std::filesystem::remove_all(temp / "outside");
      const auto kept = Outside("kept.txt", "kept");
      std::filesystem::create_directories(folder.parent_path());
      if (link) std::filesystem::create_directory_symlink(kept.parent_path(), folder);
      if (!link) TestContent::Write(folder, "not a folder");
      logger->lines.clear();

      auto package = Bring("DefaultPackage", Options());
      auto job = package->DownloadMissing(2, 0, 10);
      Run(*job);
      EXPECT_EQ(job->status(), OpStatus::Succeeded) << job->error();
      EXPECT_TRUE(logger->Has('W', "the cache folder " + folder.string() + (link ? " is a link" : " is not a folder") +
                                       "; it is removed and an empty folder made there"))
          << logger->Dump();
      EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(folder)));
      EXPECT_EQ(FilesUnder(temp / "outside"), std::set<std::string>{"kept.txt"});
      EXPECT_EQ(*engine::files::ReadText(kept), "kept");
      EXPECT_EQ(*engine::files::ReadText(CachedFile(content, Fx())), content.BytesOf(Fx()));
    }
  }
}

TEST_F(LinkedDataTest, ACachedFileThatIsALinkCountsAsMissingAndItsTargetIsLeftAlone) {
  auto package = Bring("DefaultPackage", Options());
  auto first = package->DownloadMissing(2, 0, 10);
  Run(*first);
  ASSERT_EQ(first->status(), OpStatus::Succeeded) << first->error();
  kessa::Manager::RemovePackage("DefaultPackage");
  const auto cached = CachedFile(content, Fx());
  const auto target = Outside("secret.bin", content.BytesOf(Fx()));
  std::filesystem::remove(cached);
  std::filesystem::create_symlink(target, cached);

  package = Bring("DefaultPackage", Options());
  auto again = package->DownloadMissing(2, 0, 10);
  EXPECT_EQ(again->totalCount(), 1u) << "the linked file is missing";
  Run(*again);
  EXPECT_EQ(again->status(), OpStatus::Succeeded) << again->error();
  EXPECT_FALSE(std::filesystem::is_symlink(cached));
  EXPECT_EQ(*engine::files::ReadText(cached), content.BytesOf(Fx()));
  EXPECT_EQ(*engine::files::ReadText(target), content.BytesOf(Fx())) << "the link's target is untouched";
}

TEST_F(LinkedDataTest, APartialFileThatIsALinkIsNeverWrittenThrough) {
  auto package = Bring("DefaultPackage", Options(1000));  // fx resumes
  const auto partial = CacheRoot("DefaultPackage") / "temp" / (content.CacheName(Fx()) + ".part");
  std::filesystem::create_directories(partial.parent_path());
  const auto target = Outside("victim.txt", "keep me");
  std::filesystem::create_symlink(target, partial);
  auto job = package->DownloadMissing(2, 0, 10);
  Run(*job);
  EXPECT_EQ(job->status(), OpStatus::Succeeded) << job->error();
  EXPECT_EQ(*engine::files::ReadText(target), "keep me");
  EXPECT_EQ(*engine::files::ReadText(CachedFile(content, Fx())), content.BytesOf(Fx()));
}

TEST_F(LinkedDataTest, SetUpEmptiesTheTemporaryFolderButForPlainPartialFiles) {
  const auto tempFolder = CacheRoot("DefaultPackage") / "temp";
  std::filesystem::create_directories(tempFolder);
  TestContent::Write(tempFolder / "abc.0123456789abcdef.tmp", "left over");
  TestContent::Write(tempFolder / "def.part", "kept for a resume");
  std::filesystem::create_symlink(Outside("other.txt", "x"), tempFolder / "ghi.part");
  Bring("DefaultPackage", Options());
  std::set<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(tempFolder)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"def.part"});
  EXPECT_TRUE(std::filesystem::exists(temp / "outside" / "other.txt"));
}

}  // namespace
