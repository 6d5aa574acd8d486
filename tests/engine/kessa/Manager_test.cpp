// The manager: set up once, packages by name (none, silently, when missing), the default package
// that the location test and the whole-package download use, the frame hook, and the logger the
// game supplies receiving every line of the manager.
#include "engine/kessa/Manager.h"

#include <gtest/gtest.h>

#include "KessaTest.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/ManagerLog.h"

namespace {

using kessa::Manager;
using kessa_test::KessaTest;
using kessa_test::TestContent;

// A plain test without the fixture, because the constructor of KessaTest already sets the manager
// up and the state before that could not be seen.
TEST(ManagerSetupTest, SetUpOnceWithTheGamesLogger) {
  testing_support::LogCapture engineLog;
  EXPECT_FALSE(Manager::IsSetUp());
  EXPECT_FALSE(Manager::AddPackage("DefaultPackage")) << "no package before the set-up";
  EXPECT_TRUE(engineLog.HasPrefix("[kessa] package \"DefaultPackage\" not created")) << "without a logger, the engine log";
  auto logger = std::make_shared<kessa_test::RecordingLogger>();
  EXPECT_TRUE(Manager::Setup(logger));
  EXPECT_TRUE(Manager::IsSetUp());
  EXPECT_FALSE(Manager::Setup(std::make_shared<kessa_test::RecordingLogger>()));
  EXPECT_TRUE(logger->Has('E', "set up already")) << "the first logger stays the manager's";
  // The manager is shared by the whole process. Left set up, it would refuse the Setup of the next
  // fixture and keep this logger, and that fixture's own logger would record nothing.
  Manager::Shutdown();
  EXPECT_FALSE(Manager::IsSetUp());
}

class ManagerTest : public KessaTest {};

TEST_F(ManagerTest, PackagesByName) {
  const size_t before = logger->lines.size();
  EXPECT_EQ(Manager::FindPackage("DefaultPackage"), nullptr);
  EXPECT_EQ(logger->lines.size(), before) << "a missing package is no news";
  auto package = Manager::AddPackage("DefaultPackage");
  ASSERT_TRUE(package);
  EXPECT_EQ(Manager::FindPackage("DefaultPackage"), package);
  EXPECT_EQ(Manager::AddPackage("DefaultPackage"), nullptr);
  EXPECT_TRUE(logger->Has('E', "exists already"));
  for (const char* hostile : {"../evil", "/abs", "", "a/b", "..", "name with space"}) {
    EXPECT_EQ(Manager::AddPackage(hostile), nullptr) << hostile;
  }
  EXPECT_FALSE(std::filesystem::exists(temp / "evil"));
  Manager::RemovePackage("DefaultPackage");
  Manager::RemovePackage("DefaultPackage");  // twice is harmless
  EXPECT_EQ(Manager::FindPackage("DefaultPackage"), nullptr);
  // The test's pointer keeps the object in memory after the removal, but the package counts as
  // dead. Opening an asset then still returns a handle, an invalid one whose error says why, so
  // callers need not check for null.
  EXPECT_FALSE(package->isAlive());
  auto handle = package->OpenAsset("anything");
  EXPECT_FALSE(handle->isValid());
  EXPECT_NE(handle->error().find("removed"), std::string::npos) << handle->error();
  EXPECT_TRUE(Manager::AddPackage("DefaultPackage")) << "a removed package can be made again";
}

// Without a default package the location test says false and the download gives null. The manifest
// then lists two bundles of which only ui is put into the cache, so the job covers fx alone: one
// file, with the size of bundle 1, the second one added.
TEST_F(ManagerTest, DefaultPackageServesTheLocationTestAndTheWholeDownload) {
  EXPECT_FALSE(Manager::HasLocation("AOT_txt"));
  EXPECT_EQ(Manager::DownloadMissing(5, 3, 60), nullptr);
  TestContent content("DefaultPackage", "1.0");
  size_t ui = content.AddBundle("ui", {{"AOT_txt", kessa::AssetType::Text, "sound;ui"}});
  content.AddBundle("fx", {{"fx_prefab", kessa::AssetType::Template, R"({"name":"Fx"})"}});
  InstallCached(content, {ui});
  auto package = SetUpPackage("DefaultPackage");
  Manager::UseAsDefault(package);
  EXPECT_EQ(Manager::defaultPackage(), package);
  EXPECT_TRUE(Manager::HasLocation("AOT_txt"));
  // Locations are compared with regard to case.
  EXPECT_FALSE(Manager::HasLocation("aot_txt"));
  auto job = Manager::DownloadMissing(5, 3, 60);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->totalCount(), 1u) << "only the bundle that is not cached";
  EXPECT_EQ(job->totalBytes(), static_cast<int64_t>(content.BytesOf(1).size()));
  // Removing the package also clears it as the default, even though the test still holds a pointer
  // to it.
  Manager::RemovePackage("DefaultPackage");
  EXPECT_EQ(Manager::defaultPackage(), nullptr);
}

TEST_F(ManagerTest, FrameUpdateRunsThroughTheFrameLoopAndLinesGoToTheGamesLogger) {
  testing_support::LogCapture engineLog;
  auto package = Manager::AddPackage("DefaultPackage");
  auto setup = package->Setup({});
  EXPECT_TRUE(setup->isDone()) << "nothing saved: the set-up ends at once";
  TestContent content("SoundPackage", "2");
  size_t a = content.AddBundle("a", {{"shot", kessa::AssetType::Binary, "pcm"}});
  // The cache has to be in place before Setup, which looks for a saved version; DefaultPackage
  // above had none and was done without a single frame.
  InstallCached(content, {a});
  auto sound = Manager::AddPackage("SoundPackage");
  auto soundSetup = sound->Setup({});
  EXPECT_FALSE(soundSetup->isDone()) << "the cache check runs on a worker";
  // The worker's result is taken up only while frames run, so waiting without stepping would not
  // end the set-up.
  EXPECT_TRUE(RunUntil([&] { return soundSetup->isDone(); })) << "frames advance it";
  EXPECT_EQ(sound->activeVersion(), "2");
  EXPECT_TRUE(logger->Has('L', "package \"SoundPackage\" set up with version \"2\": 1 of 1 files cached")) << logger->Dump();
  EXPECT_TRUE(engineLog.lines().empty()) << "with a logger set, the manager writes nothing to the engine log itself";
  // 1153434 / 1048576 is just over 1.1, shown with two decimals and no space before the unit.
  EXPECT_EQ(Manager::FormatSize(1153434), "1.10MB");
}

// Manager lines carry names and texts from manifests and servers: a control character in one comes
// out escaped, to the game's logger and to the engine log alike, so no line can be forged.
TEST_F(ManagerTest, ControlCharactersInManagerLinesComeOutEscaped) {
  // Drops whatever the fixture's set-up logged, so that the two lines below are at positions 0 and
  // 1.
  logger->lines.clear();
  kessa::ManagerLog::Error("bundle \"a\nERROR [kessa] forged\" cannot be read");
  // The text of an exception is escaped like the others but gets no "[kessa]" prefix, as the
  // second comparison shows.
  kessa::ManagerLog::Exception(std::runtime_error("bad\r\x01 text"));
  ASSERT_EQ(logger->lines.size(), 2u) << logger->Dump();
  EXPECT_EQ(logger->lines[0].text, "[kessa] bundle \"a\\nERROR [kessa] forged\" cannot be read");
  EXPECT_EQ(logger->lines[1].text, "bad\\r\\x01 text");

  // The fixture's destructor calls Shutdown once more after this.
  Manager::Shutdown();  // no logger: the engine log takes the lines
  kessa::ManagerLog::Warning("tab\there");
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "[kessa] tab\\there")) << log.Dump();
}

}  // namespace
