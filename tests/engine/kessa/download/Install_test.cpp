// A fresh install against a real nginx: the latest version is asked for with a time suffix, the
// manifest and its digest are fetched, verified and saved as the active version, every missing file
// downloads and verifies; a second start with everything cached downloads nothing.
#include <gtest/gtest.h>

#include "DownloadTest.h"
#include "engine/core/TextAsset.h"
#include "engine/io/Files.h"
#include "engine/kessa/ManifestDigest.h"
#include "support/NginxServer.h"

namespace {

using kessa::AssetType;
using kessa::OpStatus;
using kessa_test::DownloadTest;
using kessa_test::Pattern;
using kessa_test::TestContent;

// Builds one package of four files and writes it to the server folder in the constructor, so that
// a test has just to choose a server, nginx or the fault server, and bring the package up.
class InstallTest : public DownloadTest {
 protected:
  InstallTest() {
    // The lobby bundle names common as its dependency, while big and the raw file stand alone. The
    // tests rely on this to see which bundles come along. WriteServer follows the additions, so
    // that what is served holds the four of them.
    common = content.AddBundle("common", {{"AOT_txt", AssetType::Text, "sound;ui"}}, {"ui"});
    lobby = content.AddBundle("lobby", {{"GameStart_Lobby_prefab", AssetType::Template, R"({"name":"Lobby"})"}},
                              {"lobby"}, {common});
    big = content.AddBundle("big", {{"big_bin", AssetType::Binary, Pattern(300000, 3)}}, {"fx"});
    code = content.AddRaw("Assembly-Logic", Pattern(50000, 4));
    content.WriteServer(server);
  }

  // Reads the access log anew at the call and keeps the lines that contain the given part. A
  // single space serves as a part that matches ordinary log lines, which is how the test below
  // counts the whole log.
  std::vector<std::string> NginxRequests(const testing_support::NginxServer& nginx, std::string_view part) const {
    std::vector<std::string> found;
    for (auto& line : nginx.AccessLog())
      if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
  }

  // Places in content.manifest.bundles, as handed back when the content was added; ServerPath
  // takes them to name a file on the server.
  size_t common, lobby, big, code;
};

TEST_F(InstallTest, FreshInstallDownloadsAndVerifiesThePackageAndASecondStartDownloadsNothing) {
  if (!testing_support::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  testing_support::NginxServer nginx(server);
  base = nginx.Url("");
  auto package = Bring("DefaultPackage", Options(100000));
  EXPECT_EQ(package->activeVersion(), "1.0.0");
  EXPECT_EQ(*engine::files::ReadText(CacheRoot("DefaultPackage") / "active.version"), "1.0.0");
  auto versionAsks = NginxRequests(nginx, "PackageManifest_DefaultPackage.version?t=");
  EXPECT_EQ(versionAsks.size(), 1u) << "the version is asked for with a time suffix";

  auto job = package->DownloadMissing(3, 1, 10);
  // The job has counted its files but stays idle until it is run, so totals and callbacks can be
  // set up before the first download. With an empty cache the four files of the fixture are
  // missing.
  EXPECT_EQ(job->status(), OpStatus::None);
  EXPECT_EQ(job->totalCount(), 4u);
  const int64_t total = static_cast<int64_t>(content.manifest.TotalSize());
  EXPECT_EQ(job->totalBytes(), total);
  std::vector<bool> outcomes;
  // Two callbacks on one job: exactly two true values show that both were called, neither of them
  // twice.
  job->AddCompletion([&](bool ok) { outcomes.push_back(ok); });
  job->AddCompletion([&](bool ok) { outcomes.push_back(ok); });
  Run(*job);
  EXPECT_EQ(job->status(), OpStatus::Succeeded) << job->error();
  EXPECT_EQ(job->downloadedBytes(), total);
  EXPECT_EQ(job->progress(), 1.0f);
  EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));
  // The digest is computed from the file in the cache, not taken from the job, so a wrongly saved
  // file would show here even if the job reported success.
  for (size_t i = 0; i < content.manifest.bundles.size(); ++i) {
    EXPECT_EQ(kessa::ManifestDigest::FileSha256Hex(CachedFile(content, i)), content.manifest.bundles[i].sha256);
  }
  EXPECT_EQ(TempFileCount(), 0u);
  auto text = package->OpenAsset<engine::TextAsset>("AOT_txt");
  ASSERT_TRUE(text->asset()) << text->error();
  EXPECT_EQ(text->As<engine::TextAsset>()->text(), "sound;ui");
  EXPECT_EQ(package->OpenRawFile("Assembly-Logic")->bytes()->size(), 50000u);

  // The next start: same version on the server, everything cached.
  kessa::Manager::Shutdown();
  // Shutdown and Setup stand for a restart of the program: what was held in memory goes, the cache
  // folder on disk stays.
  kessa::Manager::Setup(logger);
  // Must be taken before the package is brought up again, as the second start's requests are found
  // by cutting the log at this count.
  const size_t linesBefore = NginxRequests(nginx, " ").size();
  auto again = Bring("DefaultPackage", Options(100000));
  auto nothing = again->DownloadMissing(3, 1, 10);
  EXPECT_EQ(nothing->totalCount(), 0u);
  bool called = false;
  // Added before Start because the job finishes inside that call. The flag takes the value of ok,
  // so it turns true only if the callback ran and reported success.
  nothing->AddCompletion([&](bool ok) { called = ok; });
  nothing->Start();
  EXPECT_EQ(nothing->status(), OpStatus::Succeeded) << "nothing to download: succeeded at once";
  EXPECT_TRUE(called);
  auto log = NginxRequests(nginx, " ");
  std::vector<std::string> later(log.begin() + static_cast<long>(linesBefore), log.end());
  std::string all;
  for (auto& l : later) all += l + "\n";
  // An assertion that ends the test on failure, since the next check reads the first element.
  ASSERT_EQ(later.size(), 1u) << "only the version is asked for; its manifest is saved:\n" << all;
  EXPECT_NE(later[0].find(".version?t="), std::string::npos);
}

// A location brings the bundles that its own bundle depends on; a tag brings those that carry it.
// So the tag "lobby" gives lobby without common, while the location GameStart_Lobby_prefab gives
// both. An unknown tag or key adds nothing, and a known key beside it still counts.
TEST_F(InstallTest, DownloadsByTagsAndByLocationsTakeDependenciesAlong) {
  StartFaultServer();
  auto package = Bring("DefaultPackage", Options());
  struct Case {
    std::vector<std::string> tags, locations;
    std::set<std::string> bundles;
  };
  const Case cases[] = {
      {{"ui"}, {}, {"common"}},
      {{"lobby", "fx"}, {}, {"lobby", "big"}},
      {{"nothing"}, {}, {}},
      {{}, {"GameStart_Lobby_prefab"}, {"common", "lobby"}},
      {{}, {"Assembly-Logic", "unknown_key"}, {"Assembly-Logic"}},
  };
  for (const Case& c : cases) {
    // A case with no locations is a tag case, the one with an unknown tag included. These jobs are
    // listed but not run, so the cache stays empty and no case changes the next one's result.
    auto job = c.locations.empty() ? package->DownloadTags(c.tags, 2, 1, 10) : package->DownloadLocations(c.locations, 2, 1, 10);
    std::set<std::string> names;
    // The files of a job are matched to bundles by digest, and the names gathered in a set, so the
    // order in which the job lists them does not matter.
    for (auto& f : job->files())
      for (auto& b : content.manifest.bundles)
        if (b.sha256 == f.sha256) names.insert(b.name);
    EXPECT_EQ(names, c.bundles);
  }
  // Running this job also caches common, the dependency. That is why the tag "ui", which listed
  // common above, has nothing left to list afterwards.
  auto lobbyJob = package->DownloadLocations({"GameStart_Lobby_prefab"}, 2, 1, 10);
  Run(*lobbyJob);
  ASSERT_EQ(lobbyJob->status(), OpStatus::Succeeded) << lobbyJob->error();
  EXPECT_EQ(package->DownloadTags({"ui"}, 2, 1, 10)->totalCount(), 0u) << "cached files are not listed again";
  EXPECT_TRUE(package->OpenAsset("GameStart_Lobby_prefab")->asset());
}

// No download job is made here: the load itself fetches lobby and its dependency common, one
// request for each, and leaves big alone because the asset does not need it.
TEST_F(InstallTest, AnAsynchronousLoadDownloadsTheBundlesItNeeds) {
  StartFaultServer();
  auto package = Bring("DefaultPackage", Options());
  auto handle = package->OpenAssetAsync("GameStart_Lobby_prefab");
  EXPECT_TRUE(handle->isValid());
  EXPECT_TRUE(RunUntil([&] { return handle->isDone(); }));
  ASSERT_EQ(handle->status(), OpStatus::Succeeded) << handle->error();
  EXPECT_TRUE(handle->Spawn());
  EXPECT_EQ(faults.CountRequests(ServerPath(common)), 1u);
  EXPECT_EQ(faults.CountRequests(ServerPath(lobby)), 1u);
  EXPECT_EQ(faults.CountRequests(ServerPath(big)), 0u);
}

// Two settings are told apart: the one in the manifest names the files on the server, the one in
// the package's options names the files in the cache. The server keeps the extension throughout,
// while the cache is tried both ways.
TEST_F(InstallTest, CachedFilesKeepTheirExtensionWhenThePackageAsks) {
  StartFaultServer();
  TestContent sound("SoundPackage", "3");
  sound.manifest.keepExtension = true;  // the server names the files with their extension too
  size_t shot = sound.AddBundle("shot", {{"shot_wav", AssetType::Binary, Pattern(1000, 9)}});
  sound.WriteServer(server);
  ASSERT_TRUE(std::filesystem::exists(server / (sound.manifest.bundles[shot].sha256 + ".bundle")));
  for (bool keep : {true, false}) {
    auto options = Options();
    options.keepExtension = keep;
    auto package = Bring("SoundPackage", options);
    auto job = package->DownloadMissing(1, 0, 10);
    Run(*job);
    ASSERT_EQ(job->status(), OpStatus::Succeeded) << job->error();
    const auto file = CacheRoot("SoundPackage") / "files" / sound.CacheName(shot, keep);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(file.extension() == ".bundle", keep);
    EXPECT_TRUE(package->OpenAsset("shot_wav")->asset());
    // The next round uses the same package name, so the package is removed first. Its cache folder
    // goes as well, so that the file is downloaded again under the other name instead of being
    // found from this round.
    kessa::Manager::RemovePackage("SoundPackage");
    std::filesystem::remove_all(CacheRoot("SoundPackage"));
  }
}

TEST_F(InstallTest, VersionRequestsAndUpdatesFailCleanly) {
  StartFaultServer();
  // Set up without activating a version, so no request has been made yet and the active version is
  // still empty. The request counts and the last check of this test depend on that.
  auto package = SetUpPackage("DefaultPackage", Options());

  auto empty = package->ActivateVersion("", 10);
  EXPECT_EQ(empty->status(), OpStatus::Failed) << "an empty version fails at once";
  EXPECT_NE(empty->error().find("the version is empty"), std::string::npos);
  EXPECT_EQ(faults.Requests().size(), 0u) << "without a request";
  // A version becomes part of a file name, so one that holds a path is refused before a request
  // goes out.
  EXPECT_EQ(package->ActivateVersion("../1.0.0", 10)->status(), OpStatus::Failed);
  EXPECT_EQ(faults.Requests().size(), 0u);

  // The false leaves the time suffix out, so the target ends right after ".version".
  auto plain = package->FetchLatestVersion(false, 10);
  ASSERT_TRUE(RunUntil([&] { return plain->isDone(); }));
  EXPECT_EQ(plain->version(), "1.0.0");
  EXPECT_EQ(faults.Requests().back().target, "/PackageManifest_DefaultPackage.version");

  struct Case {
    std::string versionText;
    testing_support::Fault fault;
    std::string error;
  };
  testing_support::Fault notFound;
  notFound.status = 404;
  testing_support::Fault slow;
  // Three seconds of delay against the one second that the requests below allow, so the time-out
  // comes first.
  slow.delayMs = 3000;
  const Case cases[] = {
      {"1.0.0", notFound, "ProtocolError"},
      {"../../etc", {}, "holds"},
      {"1.0.0\n2.0.0", {}, "holds a character"},
      {std::string(5000, '1'), {}, "larger than"},
      {"1.0.0", slow, "ConnectionError"},  // the time-out
  };
  for (const Case& c : cases) {
    // Faults of the case before are dropped first, then the version file gets this case's text and
    // fault. A failed request must leave its version empty, even where the server did send some
    // text.
    faults.ClearFaults();
    faults.AddFile("/PackageManifest_DefaultPackage.version", c.versionText);
    faults.SetFault("/PackageManifest_DefaultPackage.version", c.fault);
    auto request = package->FetchLatestVersion(true, 1);
    ASSERT_TRUE(RunUntil([&] { return request->isDone(); }));
    EXPECT_EQ(request->status(), OpStatus::Failed) << c.versionText.substr(0, 20);
    EXPECT_EQ(request->version(), "");
    EXPECT_NE(request->error().find(c.error), std::string::npos) << request->error();
  }
  // Takes away the delay left by the last case. The update then fails for its own reason: the
  // served content is version 1.0.0, so there is no manifest for 2.0.0.
  faults.ClearFaults();
  auto missing = package->ActivateVersion("2.0.0", 10);
  ASSERT_TRUE(RunUntil([&] { return missing->isDone(); }));
  EXPECT_EQ(missing->status(), OpStatus::Failed);
  EXPECT_EQ(package->activeVersion(), "") << "a failed update leaves the package as it was";
}

}  // namespace
