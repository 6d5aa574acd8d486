// Controls of a download: merge (only files not listed yet; refused while running), pause and
// resume, cancel (temporary files go, a resumable partial file stays); and the disk: a download
// that does not fit fails before it begins, a read-only cache fails with a clear error.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include "DownloadTest.h"
#include "engine/kessa/DownloadClients.h"
#include "engine/io/Files.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/net/HttpRequest.h"
#include "engine/player/Application.h"

namespace {

using kessa::AssetType;
using kessa::OpStatus;
using kessa_test::DownloadTest;
using kessa_test::Pattern;
using testing_support::Fault;

// Drives real downloads against a local fault server while they are merged, paused, cancelled or
// short of disk space. The fixtures build bundles and write them to the server folder before the
// server starts; a test then brings a package up to its version, and only after that sets its
// faults, so delays and stalls hit the bundle requests alone. Progress reaches a job on the frames
// that Step and RunUntil run, while the transfers go on between them.
class ControlsTest : public DownloadTest {
 protected:
  ControlsTest() {
    // The sizes are far apart so that a resume threshold of 100000 bytes takes in b alone, and
    // each bundle has a tag of its own so that a test can pick its files.
    a = content.AddBundle("a", {{"a_bin", AssetType::Binary, Pattern(30000, 1)}}, {"ta"});
    b = content.AddBundle("b", {{"b_bin", AssetType::Binary, Pattern(300000, 2)}}, {"tb"});
    c = content.AddBundle("c", {{"c_bin", AssetType::Binary, Pattern(3000, 3)}}, {"tc"});
    content.WriteServer(server);
    // Options() copies the base address that this call sets, so the server must be running before
    // a test asks for its options.
    StartFaultServer();
  }
  size_t a, b, c;
};

TEST_F(ControlsTest, MergeAddsOnlyFilesNotListedYetAndIsRefusedWhileRunning) {
  auto package = Bring("DefaultPackage", Options());
  auto first = package->DownloadTags({"ta"}, 2, 1, 10);
  auto second = package->DownloadTags({"ta", "tb"}, 2, 1, 10);
  // The second download lists a and b, so taking away the bytes of a leaves those of b: the only
  // ones a merge into the first may add.
  const int64_t sizeA = first->totalBytes(), sizeB = second->totalBytes() - sizeA;
  EXPECT_TRUE(first->Merge(*second));
  EXPECT_EQ(first->totalCount(), 2u);
  EXPECT_EQ(first->totalBytes(), sizeA + sizeB);
  EXPECT_TRUE(first->Merge(*second));
  EXPECT_EQ(first->totalBytes(), sizeA + sizeB) << "merging the same files again adds no bytes";
  EXPECT_EQ(second->totalCount(), 2u) << "the other download is left unchanged";

  auto sound = kessa::Manager::AddPackage("SoundPackage");
  auto foreign = sound->DownloadMissing(1, 1, 10);
  EXPECT_FALSE(first->Merge(*foreign));
  EXPECT_TRUE(logger->Has('E', "cannot merge a download of package \"SoundPackage\""));

  // With every answer held back for 200 ms, the transfers are still in flight when the merge below
  // is tried.
  Fault slow;
  slow.delayMs = 200;
  faults.SetGlobalFault(slow);
  first->Start();
  auto third = package->DownloadTags({"tc"}, 2, 1, 10);
  EXPECT_FALSE(first->Merge(*third));
  EXPECT_TRUE(logger->Has('E', "cannot merge into the download of package \"DefaultPackage\": it is processing"));
  EXPECT_EQ(first->totalCount(), 2u);
  EXPECT_TRUE(RunUntil([&] { return first->isDone(); }));
  EXPECT_EQ(first->status(), OpStatus::Succeeded) << first->error();
  EXPECT_EQ(first->downloadedCount(), 2u);
  EXPECT_FALSE(first->Merge(*third)) << "nor after it ended";
}

TEST_F(ControlsTest, PauseStopsTheTransfersUntilResume) {
  auto package = Bring("DefaultPackage", Options());
  Fault slow;
  slow.delayMs = 300;
  faults.SetGlobalFault(slow);
  auto job = package->DownloadMissing(3, 0, 10);  // no retries: a pause must not count as a failure
  // Bringing the package up has already made requests for the version, the digest and the
  // manifest, so the three bundle requests are counted from here.
  const size_t asked = faults.Requests().size();
  job->Start();
  ASSERT_TRUE(RunUntil([&] { return faults.Requests().size() == asked + 3; })) << "all three transfers reach the server";
  job->Pause();
  EXPECT_TRUE(job->isPaused());
  // A probe sent after the pause and held twice as long as the transfers: once it is answered,
  // their answers have long been sent.
  faults.SetFault("/probe-after-pause", Fault::Delay(600));
  auto probe = engine::net::HttpRequest::Get(faults.Url("/probe-after-pause"));
  ASSERT_TRUE(probe->Send());
  // Waiting for the probe also runs frames, so the paused job gets every chance to take an answer
  // it should no longer have.
  ASSERT_TRUE(RunUntil([&] { return probe->IsDone(); }));
  // The server folder holds no such file; the fault only delays the answer, which is then a plain
  // 404.
  EXPECT_EQ(probe->ResponseCode(), 404);
  Step();
  EXPECT_EQ(job->status(), OpStatus::Processing) << "unpaused, it would have ended by now";
  EXPECT_EQ(job->downloadedBytes(), 0);
  // The default threshold is 2^40 bytes, far above these files, so none of them may keep a partial
  // file.
  EXPECT_EQ(TempFileCount(), 0u) << "a stopped transfer that cannot resume leaves no file";
  job->Resume();
  EXPECT_FALSE(job->isPaused());
  EXPECT_TRUE(RunUntil([&] { return job->isDone(); }));
  EXPECT_EQ(job->status(), OpStatus::Succeeded) << job->error();
  EXPECT_EQ(faults.CountRequests(ServerPath(b)), 2u) << "asked for once before the pause and once after";
}

TEST_F(ControlsTest, CancelFailsTheDownloadAndKeepsOnlyTheResumablePartialFile) {
  auto package = Bring("DefaultPackage", Options(100000));  // b resumes
  Fault stallB;
  // Both files stall before their end, b at 120000 of over 300000 bytes and a at 10000 of over
  // 30000, so neither can finish before the cancel. The 30 second time-out leaves room to reach
  // that point.
  stallB.stallAt = 120000;
  faults.SetFault(ServerPath(b), stallB);
  Fault stallA;
  stallA.stallAt = 10000;
  faults.SetFault(ServerPath(a), stallA);
  auto job = package->DownloadTags({"ta", "tb"}, 2, 1, 30);
  std::vector<bool> outcomes;
  job->AddCompletion([&](bool ok) { outcomes.push_back(ok); });
  job->Start();
  const auto partial = CacheRoot("DefaultPackage") / "temp" / (content.CacheName(b) + ".part");
  // The file on disk and the job's own count are separate, so both are awaited. The count may also
  // include up to 10000 bytes of a, hence at least 120000 there but exactly 120000 for the file.
  ASSERT_TRUE(RunUntil([&] { return engine::files::FileSize(partial).value_or(0) == 120000 && job->downloadedBytes() >= 120000; }));
  EXPECT_EQ(TempFileCount(), 2u);
  job->Cancel();
  // No frame runs after Cancel: the status, the error and the callback must all be settled by the
  // time it returns.
  EXPECT_EQ(job->status(), OpStatus::Failed);
  EXPECT_TRUE(job->isDone());
  EXPECT_NE(job->error().find("cancelled"), std::string::npos);
  EXPECT_EQ(outcomes, std::vector<bool>{false});
  job->Cancel();
  EXPECT_EQ(outcomes.size(), 1u) << "callbacks run once";
  EXPECT_EQ(TempFileCount(), 1u);
  EXPECT_TRUE(std::filesystem::exists(partial));
  // Starts as true so that only a callback that really ran, and was told of the failure, can make
  // it false.
  bool late = true;
  job->AddCompletion([&](bool ok) { late = ok; });
  EXPECT_FALSE(late) << "a callback added after the end runs at once";
}

TEST_F(ControlsTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
  auto package = Bring("DefaultPackage", Options());
  auto job = package->DownloadTags({"no-such-tag"}, 1, 0, 10);
  bool second = false;
  // Added first, so an exception that escaped would keep the second callback from running.
  job->AddCompletion([](bool) { throw std::runtime_error("the game's callback failed"); });
  job->AddCompletion([&](bool ok) { second = ok; });
  job->Start();
  EXPECT_EQ(job->status(), OpStatus::Succeeded) << "nothing to download: at once";
  EXPECT_TRUE(second);
  EXPECT_TRUE(logger->Has('X', "the game's callback failed"));
}

class DiskTest : public DownloadTest {
 protected:
  // A 1 MB file system as the writable folder, read-only when asked; false when mounting is not
  // allowed here.
  bool MountSmallDisk(bool readOnly) {
    // The tests mount before they set a package up, so that its cache is created on this small
    // disk. A refused mount returns before the flag is set, and the destructor then leaves the
    // folder alone.
    disk = temp / "disk";
    std::filesystem::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=1m") != 0) return false;
    mounted = true;
    engine::Application::SetWritableFolder(disk);
    writable = disk;
    return true;
  }
  // The manager is shut down first, while its cache folder still exists. MNT_DETACH takes the
  // mount away even if something still holds a file open, and this runs before the base fixture's
  // destructor.
  ~DiskTest() override {
    kessa::Manager::Shutdown();
    if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
  }
  std::filesystem::path disk;
  bool mounted = false;
};

TEST_F(DiskTest, ADownloadThatDoesNotFitFailsBeforeItBegins) {
  size_t small = content.AddBundle("small", {{"s", AssetType::Binary, Pattern(10000, 1)}});
  // 3 << 20 is 3145728 bytes against a disk of 1048576, while the small bundle fits. One transfer
  // at a time lets the small file land before the huge one is refused.
  size_t huge = content.AddBundle("huge", {{"h", AssetType::Binary, Pattern(3 << 20, 2)}});
  content.WriteServer(server);
  StartFaultServer();
  if (!MountSmallDisk(false)) GTEST_SKIP() << "cannot mount a small file system here";
  auto package = Bring("DefaultPackage", Options());
  auto job = package->DownloadMissing(1, 3, 10);
  Run(*job);
  EXPECT_EQ(job->status(), OpStatus::Failed);
  EXPECT_NE(job->error().find("not enough free disk space"), std::string::npos) << job->error();
  EXPECT_EQ(faults.CountRequests(ServerPath(huge)), 0u) << "the file is never asked for";
  EXPECT_TRUE(std::filesystem::exists(CachedFile(content, small))) << "the file before it landed";
  EXPECT_EQ(TempFileCount(), 0u);
}

TEST_F(DiskTest, AReadOnlyCacheFailsWithAClearErrorAndBreaksNothing) {
  content.AddBundle("small", {{"s", AssetType::Binary, Pattern(10000, 1)}});
  content.WriteServer(server);
  StartFaultServer();
  if (!MountSmallDisk(true)) GTEST_SKIP() << "cannot mount a read-only file system here";
  // Set-up alone is expected to work on a read-only disk; Bring would not do here, as it expects
  // the activation to succeed.
  auto package = SetUpPackage("DefaultPackage", Options());
  auto update = package->ActivateVersion("1.0.0", 10);
  ASSERT_TRUE(RunUntil([&] { return update->isDone(); }));
  EXPECT_EQ(update->status(), OpStatus::Failed);
  EXPECT_NE(update->error().find("cannot be saved"), std::string::npos) << update->error();
  EXPECT_EQ(package->activeVersion(), "");
}

// A link where a cache folder belongs that cannot be removed (the data folder went read-only):
// set-up fails and nothing after it runs: no request goes out, nothing is downloaded.
TEST_F(DiskTest, ALinkedCacheFolderThatCannotBeReplacedFailsTheSetUpAndEveryLaterStep) {
  content.AddBundle("small", {{"s", AssetType::Binary, Pattern(10000, 1)}});
  content.WriteServer(server);
  StartFaultServer();
  if (!MountSmallDisk(false)) GTEST_SKIP() << "cannot mount a small file system here";
  const auto outside = temp / "outside";
  std::filesystem::create_directories(outside);
  // The link has to be planted while the disk is still writable; the remount below then keeps the
  // set-up from removing it.
  std::filesystem::create_directories(CacheRoot("DefaultPackage"));
  std::filesystem::create_directory_symlink(outside, CacheRoot("DefaultPackage") / "files");
  ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  auto package = kessa::Manager::AddPackage("DefaultPackage");
  auto setup = package->Setup(Options());
  EXPECT_EQ(setup->status(), OpStatus::Failed);
  const std::string folder = (CacheRoot("DefaultPackage") / "files").string();
  EXPECT_NE(setup->error().find("package \"DefaultPackage\" cannot be set up: the cache folder " + folder +
                                " is a link and cannot be removed"),
            std::string::npos)
      << setup->error();
  EXPECT_FALSE(logger->Has('W', "it is removed")) << "no removal is claimed that did not happen:\n" << logger->Dump();
  auto request = package->FetchLatestVersion(true, 10);
  auto update = package->ActivateVersion("1.0.0", 10);
  // A package that failed its set-up still hands out a job, only with nothing listed.
  auto job = package->DownloadMissing(2, 0, 10);
  ASSERT_TRUE(RunUntil([&] { return request->isDone() && update->isDone(); }));
  EXPECT_EQ(request->status(), OpStatus::Failed);
  EXPECT_EQ(update->status(), OpStatus::Failed);
  EXPECT_EQ(job->totalCount(), 0u);
  EXPECT_TRUE(faults.Requests().empty());
  // The link points here, so a file in this folder would mean that something was written through
  // it.
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

}  // namespace

namespace {

using kessa_test::DownloadTest;

class ManyFilesTest : public DownloadTest {
 protected:
  ManyFilesTest() {
    // Each file gets a different pattern seed: the files are named by their SHA-256, so equal
    // contents would share one name.
    for (int i = 0; i < kFiles; ++i)
      bundles.push_back(content.AddBundle("f" + std::to_string(i), {{"f" + std::to_string(i) + "_bin", kessa::AssetType::Binary, Pattern(2000, i + 1)}}));
    content.WriteServer(server);
    StartFaultServer();
  }
  // With two transfers at once, ten of the twelve files can start only after another has ended,
  // which here has to happen without a frame.
  static constexpr int kFiles = 12;
  std::vector<size_t> bundles;
};

// Between two frames the network side verifies each file, moves it into the cache and starts the
// next one, so a frame that lasts long does not hold the download back.
TEST_F(ManyFilesTest, EveryFileLandsBetweenTwoFramesAndTheNextFrameSeesThemAll) {
  auto package = Bring("DefaultPackage", Options());
  auto job = package->DownloadMissing(2, 0, 10);
  job->Start();
  // This waits on the network side alone and never steps a frame, so whatever is in the cache
  // afterwards got there without the main thread.
  for (int i = 0; i < kessa::DownloadClients::kCount; ++i)
    ASSERT_TRUE(kessa::DownloadClients::At(i).WaitUntilIdle(std::chrono::seconds(10)));
  const bool landed = std::all_of(bundles.begin(), bundles.end(),
                                  [&](size_t b) { return std::filesystem::exists(CachedFile(content, b)); });
  ASSERT_TRUE(landed) << "no frame ran, yet every file is in the cache";
  EXPECT_EQ(job->downloadedCount(), 0u) << "the main thread has not seen them yet";
  // A single frame has to take the count from 0 to 12 and end the job.
  Step();
  EXPECT_EQ(job->status(), kessa::OpStatus::Succeeded) << job->error();
  EXPECT_EQ(job->downloadedCount(), static_cast<size_t>(kFiles));
  EXPECT_EQ(TempFileCount(), 0u);
}

}  // namespace
