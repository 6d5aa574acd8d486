// The launcher's download of the code package: the login downloader assembled from "AOT_txt" and
// "LoginSyncLoad_txt" at every attempt, the code package's share of both, batches that fail against
// the server and go on after the lost window, and nothing to download.
#include <gtest/gtest.h>

#include <algorithm>

#include "ProcessTest.h"
#include "Scripts/AOTScripts/KessaDwnloaderProcessForDLL.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDownloader.h"

using namespace engine;
using namespace Vantor;
using process_test::Layout;

namespace {

// Adds to the shared process fixture the shortcuts for this one process. Tests describe the
// packages in a Layout, call Build, and then either create the downloader directly or run the
// whole routine.
class ForDLLTest : public process_test::ProcessTest {
 protected:
  // The end text is set in advance so tests can see whether the process keeps it or clears it,
  // which depends on whether a login download follows.
  std::shared_ptr<KessaDwnloaderProcessForDLL> Process() {
    auto process = std::make_shared<KessaDwnloaderProcessForDLL>();
    process->endMsg = "正在进入游戏";
    return process;
  }
  // The routine runs at once up to its first wait, so its first downloaders exist when this
  // returns, and a run with nothing to do is already finished.
  RoutineHandle Run(const std::shared_ptr<KessaDwnloaderProcessForDLL>& process) {
    return host->StartRoutine(process->CoDownload(slider, text));
  }
  // Reads the root afresh each time, because every attempt may put a new downloader there.
  std::shared_ptr<KessaDownloader> Login() { return root->loginAssetDwnloader; }
  // Bytes of the named default-package bundles.
  int64_t DefaultBytes(std::initializer_list<size_t> bundles) const {
    int64_t sum = 0;
    for (size_t b : bundles) sum += SizeOf(def, b);
    return sum;
  }
  std::vector<std::string> Packages(const KessaDownloader& aggregate) const {
    std::vector<std::string> names;
    for (auto& op : aggregate.GetKessaDownloader()) names.push_back(op->packageName());
    return names;
  }
  const char* kLine = "KessaDwnloaderLogic KessaDwnloaderProcessForDLL ";
};

// Creating the downloader only selects the files and settings; the status None shows that nothing
// has been started.
TEST_F(ForDLLTest, TheCodeDownloaderTakesTheMissingCodeFiles) {
  Build();
  auto code = Process()->CreateDwnloader();
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(code->GetKessaDownloader().size(), 1u);
  auto op = code->GetKessaDownloader()[0];
  EXPECT_EQ(op->packageName(), "CSharpPackage");
  EXPECT_EQ(code->TotalDownloadBytes(), CodeBytes());
  EXPECT_EQ(op->parallel(), 3);
  EXPECT_EQ(op->retries(), 5);
  EXPECT_EQ(op->timeoutSeconds(), 60);
  EXPECT_EQ(op->status(), kessa::OpStatus::None);
}

TEST_F(ForDLLTest, SoundUiFxGiveASoundDownloaderAndATagDownloaderWithTheLoginList) {
  Build();
  log.Clear();
  auto process = Process();
  process->CreateDwnloader();
  ASSERT_NE(Login(), nullptr);
  // The sound package comes first, so the indices used below depend on this order.
  EXPECT_EQ(Packages(*Login()), (std::vector<std::string>{"SoundPackage", "DefaultPackage"}));
  auto ops = Login()->GetKessaDownloader();
  EXPECT_EQ(ops[0]->totalBytes(), SizeOf(sound, 0));
  // The sum is made of the two tagged bundles and the one from the login list, which carries
  // neither tag but is missing on disk.
  EXPECT_EQ(ops[1]->totalBytes(), DefaultBytes({ui, fx, loginA})) << "the shipped and the unknown keys add nothing";
  EXPECT_EQ(ops[1]->parallel(), 30);
  EXPECT_EQ(ops[1]->retries(), 3);
  // The sound tag is taken out for its own downloader and not counted, which leaves ui and fx.
  EXPECT_TRUE(log.Has("additional download tags count=2"));
  EXPECT_TRUE(log.HasPrefix("[performance] LoadAssetSync AOT_txt "));
  EXPECT_TRUE(log.HasPrefix("[performance] Additional download "));
  for (auto& op : ops) EXPECT_EQ(op->status(), kessa::OpStatus::None) << "the launcher never begins it";
}

// One text of the tag list with the tags that remain once sound is taken out, and the packages the
// login downloader should cover, in order.
struct TagCase {
  const char* name;
  const char* aot;
  int tagsLeft;
  std::vector<std::string> packages;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TagCase;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const TagCase& c, std::ostream* out) { *out << c.name; }

// The fixture derives from plain Test, so the parameter support has to be mixed in through the
// second base.
class TagTextTest : public ForDLLTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(TagTextTest, TagsAndPackagesOfTheLoginDownloader) {
  Layout layout;
  layout.aotText = GetParam().aot;
  Build(layout);
  Process()->CreateDwnloader();
  ASSERT_NE(Login(), nullptr);
  EXPECT_EQ(Packages(*Login()), GetParam().packages);
  EXPECT_TRUE(log.Has("additional download tags count=" + std::to_string(GetParam().tagsLeft))) << log.Dump();
  // Whatever the tags, the login list's missing bundle is in the default package's part.
  auto ops = Login()->GetKessaDownloader();
  auto defaultOp = std::find_if(ops.begin(), ops.end(), [](auto& op) { return op->packageName() == "DefaultPackage"; });
  ASSERT_NE(defaultOp, ops.end());
  // Kept in a variable so that begin and end below belong to the same container.
  const auto files = (*defaultOp)->files();
  EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](auto& f) { return f.cacheName == def.content.CacheName(loginA); }));
}

// In SoundTwice one sound tag is removed and the other stays behind as an ordinary tag, so one is
// left. SoundOnly leaves none, yet the default package still takes part because of the login list.
INSTANTIATE_TEST_SUITE_P(
    AOTTexts, TagTextTest,
    ::testing::Values(TagCase{"SoundTwice", "sound;sound", 1, {"SoundPackage", "DefaultPackage"}},
                      TagCase{"Empty", "", 1, {"DefaultPackage"}},
                      TagCase{"UiOnly", "ui", 1, {"DefaultPackage"}},
                      TagCase{"SoundOnly", "sound", 0, {"SoundPackage", "DefaultPackage"}}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return info.param.name; });

// Without a login download the code package is all there is: the bar may run to 1, the end text
// stays, and the root keeps its share of 0.
TEST_F(ForDLLTest, WithoutTheTagListNoLoginDownloaderIsAssembled) {
  Layout layout;
  layout.aotText.reset();
  Build(layout);
  auto process = Process();
  process->CreateDwnloader();
  EXPECT_TRUE(log.Has("AOT_txt not exist"));
  EXPECT_EQ(Login(), nullptr);
  EXPECT_EQ(process->displayTotalBytes, CodeBytes());
  EXPECT_EQ(process->endMsg, "正在进入游戏");
  EXPECT_EQ(process->toPercent, 1.0f);
  EXPECT_EQ(root->dllAssetPercent, 0.0f);
}

TEST_F(ForDLLTest, ATagListThatCannotLoadReadsNoLoginList) {
  Layout layout;
  // The list is known to the package but its bundle is not on disk, which differs from the test
  // before, where the list does not exist at all.
  layout.aotShipped = false;
  Build(layout);
  Process()->CreateDwnloader();
  EXPECT_TRUE(log.Has("additional download tags count=0"));
  EXPECT_EQ(Login(), nullptr);
  // No handle for the login list shows that it was not even tried, not merely that it gave
  // nothing.
  EXPECT_EQ(stream().loadedAssetHandles().count("LoginSyncLoad_txt"), 0u);
}

TEST_F(ForDLLTest, TheSharesComeFromTheCodeAndTheLoginSizes) {
  Build();
  auto process = Process();
  process->CreateDwnloader();
  const int64_t c = CodeBytes();
  const int64_t l = SizeOf(sound, 0) + DefaultBytes({ui, fx, loginA});
  EXPECT_EQ(process->displayTotalBytes, c + l);
  // The division is done in double and only then narrowed, as an exact float comparison needs the
  // same rounding on both sides. With 100 bytes of code and 300 of login content the share is
  // 0.25.
  EXPECT_EQ(process->toPercent, static_cast<float>(static_cast<double>(c) / static_cast<double>(c + l)));
  EXPECT_EQ(root->dllAssetPercent, process->toPercent);
  EXPECT_EQ(root->dllAssetTotalBytes, c);
  // The logic module carries the bar on from here, so the end text is cleared and the player does
  // not read that loading is over.
  EXPECT_FALSE(process->endMsg.has_value());
}

// Both sizes are 0, so the share cannot come from a division; 0 / 0 would give NaN. The expected
// share is the full 1.
TEST_F(ForDLLTest, NothingToDownloadAnywhereGivesTheCodePackageTheWholeShare) {
  Layout layout;
  layout.aotText = "sound";
  layout.codeShipped = true;
  layout.soundShipped = true;
  layout.loginList = "LoginB_prefab\n";
  Build(layout);
  auto process = Process();
  auto code = process->CreateDwnloader();
  ASSERT_NE(Login(), nullptr);
  EXPECT_EQ(code->TotalDownloadBytes() + Login()->TotalDownloadBytes(), 0);
  EXPECT_EQ(root->dllAssetPercent, 1.0f);
  EXPECT_EQ(process->toPercent, 1.0f);
}

TEST_F(ForDLLTest, ACodePackageWithNothingMissingEndsTheRoutineAtOnce) {
  Layout layout;
  layout.codeShipped = true;
  Build(layout);
  // The bar and the text get known values first, so the checks at the end can show that the
  // routine left both alone.
  slider->SetValue(1.0f);
  text->text = "正在校验资源版本...";
  auto routine = Run(Process());
  EXPECT_TRUE(routine.IsDone());
  EXPECT_TRUE(log.Has(std::string(kLine) + "begin"));
  // With nothing to fetch the routine leaves before any attempt, so neither outcome is logged
  // after the begin line.
  EXPECT_FALSE(log.HasPrefix(std::string(kLine) + "success"));
  EXPECT_FALSE(log.HasPrefix(std::string(kLine) + "failed"));
  EXPECT_EQ(slider->value(), 1.0f);
  EXPECT_EQ(text->text, "正在校验资源版本...");
}

TEST_F(ForDLLTest, AfterAFailedAttemptTheLoginDownloaderReportsTheSameTotal) {
  Build();
  testing_support::Fault broken;
  broken.status = 500;
  broken.times = 6;  // the first attempt's request and its five retries
  // Only one code file is broken. Others can arrive during the failed attempt, so the code size
  // seen by the second attempt is not fixed.
  server.SetFault(ServerPath(code, code1), broken);
  auto routine = Run(Process());
  ASSERT_NE(Login(), nullptr);
  // Taken before any frame runs, as the value to compare with after the second attempt has
  // assembled the downloader again.
  const int64_t firstTotal = Login()->TotalDownloadBytes();
  EXPECT_EQ(root->dllAssetTotalBytes, CodeBytes());
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); })) << log.Dump();
  EXPECT_TRUE(log.Has(std::string(kLine) + "failed index:0"));
  EXPECT_FALSE(log.Has(std::string(kLine) + "failed index:1"));
  EXPECT_TRUE(log.Has(std::string(kLine) + "success"));
  // The launcher never starts the login download, so none of its files can have arrived and the
  // rebuilt downloader must find the same amount missing.
  EXPECT_EQ(Login()->TotalDownloadBytes(), firstTotal);
  // Still one part for sound and one for the default package: the second attempt replaces the
  // parts and does not add to them.
  EXPECT_EQ(Login()->GetKessaDownloader().size(), 2u);
  // A code file that arrived during the first attempt is no longer missing: the share is worked out
  // again at each attempt from what is missing then.
  const int64_t c = root->dllAssetTotalBytes;
  EXPECT_TRUE(c == CodeBytes() || c == SizeOf(code, code1)) << c;
  const float share = static_cast<float>(static_cast<double>(c) / static_cast<double>(c + firstTotal));
  EXPECT_EQ(root->dllAssetPercent, share);
  EXPECT_EQ(slider->value(), share) << "the bar ends at the code package's share";
  EXPECT_EQ(text->text.rfind("<Color=#FDE6BB>", 0), 0u) << "with a login downloader there is no end text";
}

struct ServerFault {
  const char* name;
  testing_support::Fault fault;
};

void PrintTo(const ServerFault& f, std::ostream* out) { *out << f.name; }

class FailingBatchTest : public ForDLLTest, public ::testing::WithParamInterface<ServerFault> {};

TEST_P(FailingBatchTest, ThreeFailedAttemptsShowTheLostWindowAndANewBatchStartsWhenItCloses) {
  Build();
  // This fault has no limit on its uses, so every request for the file fails until the faults are
  // cleared.
  server.SetFault(ServerPath(code, code1), GetParam().fault);
  auto routine = Run(Process());
  NetStateWindow* window = windows();
  ASSERT_TRUE(RunUntil([&] { return window->netStateLost->IsVisible(); })) << log.Dump();
  EXPECT_EQ(window->netStateLost->text->text, "当前网络不可用，请检查网络再试");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log.Count(std::string(kLine) + "failed index:" + std::to_string(i)), 1u);
  EXPECT_EQ(log.Count(std::string(kLine) + "open failed window"), 1u);
  // Three attempts with one request and five retries each make 3 * 6 = 18.
  EXPECT_EQ(server.CountRequests(ServerPath(code, code1)), 18u) << "three attempts of a request and five retries";
  // These frames would give a batch started too early the chance to send requests, which the
  // unchanged count rules out.
  Frames(10);
  EXPECT_FALSE(routine.IsDone());
  EXPECT_EQ(server.CountRequests(ServerPath(code, code1)), 18u) << "nothing while the window is shown";
  // The server has to work again before the window closes, since closing it starts the new batch.
  server.ClearFaults();
  window->netStateLost->Hide();
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); })) << log.Dump();
  EXPECT_TRUE(log.Has(std::string(kLine) + "success"));
  EXPECT_EQ(log.Count(std::string(kLine) + "failed index:0"), 1u);
}

testing_support::Fault Status500() {
  testing_support::Fault f;
  f.status = 500;
  return f;
}
// Breaks the connection instead of answering, so failures without any HTTP status go through the
// same attempts as a 500.
testing_support::Fault Reset() {
  testing_support::Fault f;
  f.reset = true;
  return f;
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, FailingBatchTest,
                         ::testing::Values(ServerFault{"Status500", Status500()}, ServerFault{"Reset", Reset()}),
                         [](const ::testing::TestParamInfo<ServerFault>& info) { return info.param.name; });

}  // namespace
