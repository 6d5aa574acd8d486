// The download aggregate over real downloads of the four packages: its status table, byte sums and
// progress, combining by package, and the completion event, raised once the last running download
// of it has ended, in whichever order they end.
#include <gtest/gtest.h>

#include "DownloadContentTest.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDownloader.h"
#include "engine/player/Time.h"

using namespace engine;
using namespace Vantor;
using kessa::AssetType;
using kessa::OpStatus;

namespace {

// Runs KessaDownloader against package downloads served by the local fault server. The tests
// create one operation per package, combine them into an aggregate, and bring the operations into
// chosen states by starting, holding, pausing or cancelling them. The operations are shared with
// the aggregate, so a change made through the test's own pointer shows in the aggregate's status,
// byte sums and completion event. Long server delays keep a download running while it is examined,
// and such downloads are cancelled afterwards.
enum class Drive { None, Processing, Succeeded, Failed };

class KessaDownloaderTest : public download_test::DownloadContentTest {
 protected:
  // The bundles must be added before StartAssetSystem, which publishes the packages as they are at
  // that moment. The tags ta and tb let a test pick one bundle of the default package, and the
  // different content lengths make a wrong byte sum visible.
  KessaDownloaderTest() {
    a = def.content.AddBundle("a", {{"a_bin", AssetType::Binary, std::string(4000, 'a')}}, {"ta"});
    b = def.content.AddBundle("b", {{"b_bin", AssetType::Binary, std::string(9000, 'b')}}, {"tb"});
    code.content.AddRaw("Assembly-Logic", std::string(3000, 'c'));
    sound.content.AddRaw("sound_data", std::string(5000, 's'));
    video.content.AddRaw("video_data", std::string(7000, 'v'));
    StartAssetSystem();
  }

  // A download of everything a package misses.
  KessaDownloader::Operation Missing(const char* package) { return Package(package)->DownloadMissing(2, 0, 10); }
  // A download with nothing in it.
  KessaDownloader::Operation Empty(const char* package) { return Package(package)->DownloadTags({"none"}, 2, 0, 10); }

  // Brings a fresh download into the state asked for; a running one is held by the server.
  void DriveTo(const KessaDownloader::Operation& op, Drive drive) {
    // The 60 s delay is longer than the 20 s RunUntil allows, so the download stays in progress
    // until it is cancelled. The fault has to be set before Start, or the first requests could be
    // answered normally, and it holds for the whole server until ClearFaults.
    if (drive == Drive::Processing) {
      testing_support::Fault hold;
      hold.delayMs = 60000;
      server.SetGlobalFault(hold);
      op->Start();
    }
    if (drive == Drive::Succeeded) {
      ASSERT_EQ(op->totalBytes(), 0) << "succeeds at once only with nothing to fetch";
      op->Start();
    }
    // Cancelling ends the download as Failed even when it was not begun.
    if (drive == Drive::Failed) op->Cancel();
  }

  // Bundle indices in the default package, as SizeOf expects them.
  size_t a, b;
};

struct StatusCase {
  const char* name;
  std::vector<Drive> drives;  // one download per package, in the order default, code, sound, video
  OpStatus status;
  bool done;
};

// A running download decides the status wherever it stands in the list; without one, a failed
// download does. A download that was not begun leaves the status at Succeeded but keeps IsDone
// false, so Succeeded alone does not mean that the files have arrived: check IsDone as well.
TEST_F(KessaDownloaderTest, StatusAndDoneFollowTheDownloadsInListOrder) {
  const char* packages[] = {"DefaultPackage", "CSharpPackage", "SoundPackage", "VideoPackage"};
  const StatusCase cases[] = {
      {"one not begun", {Drive::None}, OpStatus::Succeeded, false},
      {"one running", {Drive::Processing}, OpStatus::Processing, false},
      {"one succeeded", {Drive::Succeeded}, OpStatus::Succeeded, true},
      {"one failed", {Drive::Failed}, OpStatus::Failed, true},
      {"succeeded and failed", {Drive::Succeeded, Drive::Failed}, OpStatus::Failed, true},
      {"failed before running", {Drive::Failed, Drive::Processing}, OpStatus::Processing, false},
      {"running before failed", {Drive::Processing, Drive::Failed}, OpStatus::Processing, false},
      {"succeeded and not begun", {Drive::Succeeded, Drive::None}, OpStatus::Succeeded, false},
      {"all succeeded", {Drive::Succeeded, Drive::Succeeded, Drive::Succeeded, Drive::Succeeded}, OpStatus::Succeeded,
       true},
  };
  for (const StatusCase& c : cases) {
    std::vector<KessaDownloader::Operation> ops;
    // A download meant to succeed has nothing to fetch, so it ends within Start and needs no
    // frames.
    for (size_t i = 0; i < c.drives.size(); ++i)
      ops.push_back(c.drives[i] == Drive::Succeeded ? Empty(packages[i]) : Missing(packages[i]));
    KessaDownloader aggregate(ops[0]);
    // All downloads are combined before one is started, because combining into a running aggregate
    // would begin the added one. They belong to different packages, so each stays a separate
    // entry.
    for (size_t i = 1; i < ops.size(); ++i) aggregate.Combine(ops[i]);
    ASSERT_EQ(aggregate.GetKessaDownloader().size(), ops.size()) << c.name;
    for (size_t i = 0; i < ops.size(); ++i) DriveTo(ops[i], c.drives[i]);
    EXPECT_EQ(aggregate.GetStatus(), c.status) << c.name;
    EXPECT_EQ(aggregate.IsDone(), c.done) << c.name;
    EXPECT_EQ(aggregate.keepWaiting(), !c.done) << c.name;
    // Ends the held downloads and lifts the delay, so that the next row starts from a server that
    // answers normally.
    aggregate.CancelDownload();
    server.ClearFaults();
  }
}

// A null download is logged and not added. With an empty list nothing is pending, so it counts as
// done, and progress is 1 rather than a division of zero by zero.
TEST_F(KessaDownloaderTest, AnEmptyAggregateIsDoneWithStatusNone) {
  KessaDownloader aggregate(nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "KessaDownloader: constructed without a download"));
  EXPECT_EQ(aggregate.GetStatus(), OpStatus::None);
  EXPECT_TRUE(aggregate.IsDone());
  EXPECT_EQ(aggregate.Progress(), 1.0f);
  EXPECT_TRUE(aggregate.GetKessaDownloader().empty());
}

TEST_F(KessaDownloaderTest, BytesAreSummedOverPackagesAndProgressIsOneWithNothingToFetch) {
  KessaDownloader nothing(Empty("DefaultPackage"));
  EXPECT_EQ(nothing.TotalDownloadBytes(), 0);
  EXPECT_EQ(nothing.Progress(), 1.0f);

  KessaDownloader aggregate(Missing("DefaultPackage"));
  aggregate.Combine(Missing("SoundPackage"));
  // The default package misses both a and b, and the sound package its single file; the expected
  // sum comes from the manifest sizes.
  const int64_t total = SizeOf(def, a) + SizeOf(def, b) + SizeOf(sound, 0);
  EXPECT_EQ(aggregate.TotalDownloadBytes(), total);
  EXPECT_EQ(aggregate.CurrentDownloadBytes(), 0);
  EXPECT_EQ(aggregate.Progress(), 0.0f);
  aggregate.BeginDownload();
  ASSERT_TRUE(RunUntil([&] { return aggregate.IsDone(); }));
  EXPECT_EQ(aggregate.GetStatus(), OpStatus::Succeeded) << log.Dump();
  EXPECT_EQ(aggregate.CurrentDownloadBytes(), total);
  EXPECT_EQ(aggregate.Progress(), 1.0f);
}

// A package has at most one entry in the list. Combining {ta, tb} into {ta} adds just the bytes of
// b, a further {tb} adds none, and combining the very operation the aggregate already holds
// changes nothing. A new package is appended at the end.
TEST_F(KessaDownloaderTest, CombineMergesBySamePackageAndAppendsANewOne) {
  auto first = Package("DefaultPackage")->DownloadTags({"ta"}, 2, 0, 10);
  KessaDownloader aggregate(first);
  aggregate.Combine(Package("DefaultPackage")->DownloadTags({"ta", "tb"}, 2, 0, 10));
  EXPECT_EQ(aggregate.GetKessaDownloader().size(), 1u);
  EXPECT_EQ(aggregate.TotalDownloadBytes(), SizeOf(def, a) + SizeOf(def, b)) << "b merged into the first, once";
  aggregate.Combine(Package("DefaultPackage")->DownloadTags({"tb"}, 2, 0, 10));
  EXPECT_EQ(aggregate.TotalDownloadBytes(), SizeOf(def, a) + SizeOf(def, b)) << "the same files add no bytes";
  aggregate.Combine(first);
  EXPECT_EQ(aggregate.GetKessaDownloader().size(), 1u);
  aggregate.Combine(Missing("SoundPackage"));
  EXPECT_EQ(aggregate.GetKessaDownloader().size(), 2u);
  EXPECT_EQ(aggregate.GetKessaDownloader()[1]->packageName(), "SoundPackage");
  EXPECT_EQ(aggregate.GetKessaDownloader()[1]->status(), OpStatus::None) << "not begun while the aggregate is not";
}

// Once the aggregate is running, an added package is started at once, but files for a package
// already in progress are rejected with an error. The caller has to fetch those separately: the
// bytes of b are missing from the total.
TEST_F(KessaDownloaderTest, CombineWhileRunningBeginsANewPackageAndIsRefusedForARunningOne) {
  testing_support::Fault hold;
  hold.delayMs = 60000;
  server.SetGlobalFault(hold);
  KessaDownloader aggregate(Package("DefaultPackage")->DownloadTags({"ta"}, 2, 0, 10));
  aggregate.BeginDownload();
  ASSERT_EQ(aggregate.GetStatus(), OpStatus::Processing);
  auto soundOp = Missing("SoundPackage");
  aggregate.Combine(soundOp);
  EXPECT_EQ(soundOp->status(), OpStatus::Processing);
  aggregate.Combine(Package("DefaultPackage")->DownloadTags({"tb"}, 2, 0, 10));
  EXPECT_TRUE(log.Has(LogLevel::Error, "[kessa] cannot merge into the download of package \"DefaultPackage\": it is processing"))
      << log.Dump();
  EXPECT_EQ(aggregate.TotalDownloadBytes(), SizeOf(def, a) + SizeOf(sound, 0));
  aggregate.CancelDownload();
}

// The tb files are merged into the aggregate's own default download, and the entries and sums of
// the source aggregate stay as they were.
TEST_F(KessaDownloaderTest, CombineOfAnotherAggregateTakesItsDownloadsAndLeavesItUnchanged) {
  KessaDownloader other(Missing("SoundPackage"));
  other.Combine(Package("DefaultPackage")->DownloadTags({"tb"}, 2, 0, 10));
  KessaDownloader aggregate(Package("DefaultPackage")->DownloadTags({"ta"}, 2, 0, 10));
  aggregate.Combine(other);
  EXPECT_EQ(aggregate.GetKessaDownloader().size(), 2u);
  EXPECT_EQ(aggregate.TotalDownloadBytes(), SizeOf(def, a) + SizeOf(def, b) + SizeOf(sound, 0));
  EXPECT_EQ(other.GetKessaDownloader().size(), 2u);
  EXPECT_EQ(other.TotalDownloadBytes(), SizeOf(def, b) + SizeOf(sound, 0));
}

// Which download of two is held back (paused) until the other has ended, and how it ends.
struct OrderCase {
  const char* name;
  bool holdFirst;  // true: the construction download ends last
  bool lastFails;  // the held one is cancelled instead of resumed
  bool expected;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class CompletionOrderTest : public KessaDownloaderTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CompletionOrderTest, RaisedOnceWhenTheLastRunningDownloadEnds) {
  const OrderCase& c = GetParam();
  auto first = Missing("DefaultPackage");
  auto second = Missing("SoundPackage");
  KessaDownloader aggregate(first);
  aggregate.Combine(second);
  // Collecting the values records both how often the event came and with which result.
  std::vector<bool> raised;
  aggregate.OnDownloadOver.Add([&](bool ok) { raised.push_back(ok); });
  aggregate.BeginDownload();
  auto& held = c.holdFirst ? first : second;
  auto& other = c.holdFirst ? second : first;
  // No frame runs between BeginDownload and Pause, so the held download cannot finish first. A
  // paused download still counts as running.
  held->Pause();
  ASSERT_TRUE(RunUntil([&] { return other->isDone(); }));
  ASSERT_EQ(other->status(), OpStatus::Succeeded) << other->error();
  // A few more frames give an event raised too early the chance to show up.
  Frames(3);
  EXPECT_TRUE(raised.empty()) << "one is still running";
  if (c.lastFails) {
    held->Cancel();
  } else {
    held->Resume();
  }
  ASSERT_TRUE(RunUntil([&] { return aggregate.IsDone(); }));
  Frames(3);
  // A single element means one event. Its value is false when the last download was cancelled,
  // although the other one succeeded.
  EXPECT_EQ(raised, std::vector<bool>{c.expected});
  EXPECT_EQ(aggregate.GetStatus(), c.expected ? OpStatus::Succeeded : OpStatus::Failed);
}

// The last argument turns each case name into part of the test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Orders, CompletionOrderTest,
                         ::testing::Values(OrderCase{"CombinedEndsLast", false, false, true},
                                           OrderCase{"FirstEndsLast", true, false, true},
                                           OrderCase{"CombinedFailsLast", false, true, false},
                                           OrderCase{"FirstFailsLast", true, true, false}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// The empty default download finishes while BeginDownload is still working through the list. The
// event must wait for the sound download, which the delay holds back, and not fire because the
// first entry has ended.
TEST_F(KessaDownloaderTest, ADownloadThatEndsInsideBeginDoesNotRaiseTheEventEarly) {
  testing_support::Fault hold;
  hold.delayMs = 60000;
  server.SetGlobalFault(hold);
  KessaDownloader aggregate(Empty("DefaultPackage"));
  auto held = Missing("SoundPackage");
  aggregate.Combine(held);
  int raised = 0;
  aggregate.OnDownloadOver.Add([&](bool) { ++raised; });
  aggregate.BeginDownload();
  EXPECT_EQ(aggregate.GetKessaDownloader()[0]->status(), OpStatus::Succeeded);
  EXPECT_EQ(raised, 0);
  // Cancelling raises the event inside the call; no frame is needed before the count is checked.
  held->Cancel();
  EXPECT_EQ(raised, 1);
  aggregate.BeginDownload();  // nothing left to begin: no second event
  EXPECT_EQ(raised, 1);
}

// The operation is shared, so it goes on to success after the aggregate is destroyed. Its end must
// not reach the handler of the destroyed object, which would fail the test.
TEST_F(KessaDownloaderTest, ACallbackAfterTheAggregateIsGoneIsHarmless) {
  auto op = Missing("SoundPackage");
  {
    KessaDownloader aggregate(op);
    aggregate.OnDownloadOver.Add([](bool) { ADD_FAILURE() << "raised by a destroyed aggregate"; });
    aggregate.BeginDownload();
  }
  ASSERT_TRUE(RunUntil([&] { return op->isDone(); }));
  EXPECT_EQ(op->status(), OpStatus::Succeeded);
}

// The shared pointer is taken by value, so the suspended coroutine keeps the aggregate alive. The
// target of resumedAt belongs to the caller and must outlive the routine.
Routine WaitOn(std::shared_ptr<KessaDownloader> aggregate, long long* resumedAt) {
  co_await aggregate;
  *resumedAt = Time::frameCount();
}

// The wait depends on IsDone, not on the status, which would already read Succeeded before the
// begin.
TEST_F(KessaDownloaderTest, ARoutineWaitingOnItResumesOnceEveryDownloadIsDone) {
  auto aggregate = std::make_shared<KessaDownloader>(Missing("DefaultPackage"));
  aggregate->Combine(Missing("SoundPackage"));
  long long resumedAt = -1;
  host->StartRoutine(WaitOn(aggregate, &resumedAt));
  Frames(2);
  EXPECT_EQ(resumedAt, -1) << "not begun: not done";
  aggregate->BeginDownload();
  ASSERT_TRUE(RunUntil([&] { return resumedAt != -1; }));
  EXPECT_TRUE(aggregate->IsDone());
  EXPECT_EQ(aggregate->GetStatus(), OpStatus::Succeeded);
}

}  // namespace
