// The download routine with a test process over the code package: the bar and text while bytes
// arrive, the end after success, batches of three attempts with the failure window between them,
// the size tip before each batch, and the routine's hold on its process.
#include <gtest/gtest.h>

#include <functional>

#include "ProcessTest.h"
#include "Scripts/AOTScripts/KessaDwnloaderProcess.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDownloader.h"

using namespace engine;
using namespace Vantor;

namespace {

// Overrides the three steps the routine leaves to its process: making a downloader, deciding on
// the tip and opening the failure window. Since the routine asks for a new downloader on each
// attempt, created counts attempts, while failedWindows counts batches that used up their three.
class TestProcess : public KessaDwnloaderProcess {
 public:
  std::function<std::shared_ptr<KessaDownloader>()> make;
  bool tip = false;
  int created = 0;
  int failedWindows = 0;

  std::shared_ptr<KessaDownloader> CreateDwnloader() override {
    ++created;
    return make ? make() : nullptr;
  }
  bool IsDwnloadTipWindowNeeded() override { return tip; }

 protected:
  void OpenFailedWindow() override {
    ++failedWindows;
    // Counting alone would not do: the routine waits for as long as this window is visible, so the
    // real one is shown and a test hides it to let the next batch begin.
    GlobalObject::Get()->netStateWindow()->ShowNetStateLost();
  }
};

class KessaDwnloaderProcessTest : public process_test::ProcessTest {
 protected:
  KessaDwnloaderProcessTest() { Build(); }

  // The code package's missing files, with retries per file as asked.
  std::function<std::shared_ptr<KessaDownloader>()> CodeDownload(int retries) {
    // A new downloader is built on each call, so a repeated attempt works on the files missing at
    // that moment. With retries 0 a single failed request fails the whole attempt.
    return [this, retries] {
      return std::make_shared<KessaDownloader>(Package("CSharpPackage")->DownloadMissing(3, retries, 60));
    };
  }
  RoutineHandle Run(const std::shared_ptr<KessaDwnloaderProcess>& process) {
    return host->StartRoutine(process->CoDownload(slider, text));
  }
  std::string Line(const std::string& tail) const { return "KessaDwnloaderLogic TestProcess " + tail; }
};

TEST_F(KessaDwnloaderProcessTest, WithoutADownloaderTheRoutineEndsAtOnce) {
  auto process = std::make_shared<TestProcess>();
  process->endMsg = "正在进入游戏";
  // Values the routine would not write itself, so the checks below notice any touch of the bar or
  // the label.
  slider->SetValue(0.7f);
  text->text = "before";
  auto routine = Run(process);
  // No frame has been stepped: the routine runs to its end inside StartRoutine.
  EXPECT_TRUE(routine.IsDone());
  EXPECT_TRUE(log.Has(Line("begin")));
  EXPECT_FALSE(log.HasPrefix(Line("success")));
  EXPECT_FALSE(log.HasPrefix(Line("failed")));
  EXPECT_EQ(slider->value(), 0.7f);
  EXPECT_EQ(text->text, "before");
}

TEST_F(KessaDwnloaderProcessTest, HalfTheBytesMoveTheBarHalfWayBetweenItsLimits) {
  testing_support::Fault hold;
  // The second of two equal files is held back for a minute, so progress stops at exactly one
  // half.
  hold.delayMs = 60000;
  server.SetFault(ServerPath(code, code2), hold);
  auto process = std::make_shared<TestProcess>();
  process->make = CodeDownload(0);
  process->fromPercent = 0;
  process->toPercent = 0.25f;
  process->displayTotalBytes = 1153434;
  Run(process);
  // The bar is interpolated between the limits: 0 + 0.5 * (0.25 - 0) = 0.125.
  ASSERT_TRUE(RunUntil([&] { return slider->value() == 0.125f; })) << slider->value();
  // The text shows the bar's value, not the download's own half: 12.5 rounds up to 13. The size is
  // displayTotalBytes, 1153434 / 1048576 = 1.10MB, and not the size of the served files.
  EXPECT_EQ(text->text, "<Color=#FDE6BB>正在同步资源，请稍后：</Color>[13%] 总大小[1.10MB]");
  EXPECT_EQ(process->downloadCount, 1);
}

TEST(KessaDwnloaderProcessText, ProgressTextRoundsThePercentageUp) {
  // 36.12 becomes 37, and 1536 / 1024 gives 1.5KB. Below, an exact 0 stays 0, and 1000 is under
  // 1024 and so stays in bytes.
  EXPECT_EQ(KessaDwnloaderProcess::ProgressText(0.3612f, 1536), "<Color=#FDE6BB>正在同步资源，请稍后：</Color>[37%] 总大小[1.5KB]");
  EXPECT_EQ(KessaDwnloaderProcess::ProgressText(0, 1000), "<Color=#FDE6BB>正在同步资源，请稍后：</Color>[0%] 总大小[1000B]");
  EXPECT_EQ(KessaDwnloaderProcess::ProgressText(1, 1024), "<Color=#FDE6BB>正在同步资源，请稍后：</Color>[100%] 总大小[1KB]");
}

TEST_F(KessaDwnloaderProcessTest, SuccessShowsTheEndTextAndTheFinalBarAFrameLater) {
  auto process = std::make_shared<TestProcess>();
  process->make = CodeDownload(0);
  process->toPercent = 0.4f;
  process->endMsg = "正在进入游戏";
  auto routine = Run(process);
  ASSERT_TRUE(RunUntil([&] { return log.Has(Line("success")); })) << log.Dump();
  EXPECT_TRUE(text->text.starts_with("<Color=#FDE6BB>")) << "the end text waits a frame";
  // The first step after the success line writes the end text and sets the bar to toPercent; the
  // routine needs one more step to finish.
  Step();
  EXPECT_EQ(text->text, "正在进入游戏");
  EXPECT_EQ(slider->value(), 0.4f);
  EXPECT_FALSE(routine.IsDone());
  Step();
  EXPECT_TRUE(routine.IsDone());
  EXPECT_EQ(process->created, 1);
  EXPECT_FALSE(log.HasPrefix(Line("failed")));
}

TEST_F(KessaDwnloaderProcessTest, WithoutAnEndTextTheLastProgressTextStays) {
  auto process = std::make_shared<TestProcess>();
  process->make = CodeDownload(0);
  auto routine = Run(process);
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); }));
  EXPECT_TRUE(text->text.starts_with("<Color=#FDE6BB>")) << text->text;
  // toPercent is left at its default here, which takes the bar to the full 1.
  EXPECT_EQ(slider->value(), 1.0f);
}

TEST_F(KessaDwnloaderProcessTest, ThreeFailuresOpenTheFailedWindowAndItsClosingStartsANewBatchWithTheTip) {
  testing_support::Fault broken;
  broken.status = 500;
  // The first file fails on every request, so with no retries each attempt fails and no batch can
  // succeed.
  server.SetFault(ServerPath(code, code1), broken);
  int tips = 0;
  // Closes the tip from inside its own showing, as a player's confirmation would. The 1536 bytes
  // set below appear in its text as 1.5KB.
  int tipListener = UINetStateDwnloadTipWindow::onShown.Add([&](UINetStateDwnloadTipWindow& tip) {
    ++tips;
    EXPECT_EQ(tip.text->text, "您即将下载游戏资源，约1.5KB，下载完毕即可进入游戏！");
    tip.Hide();
  });
  auto process = std::make_shared<TestProcess>();
  process->make = CodeDownload(0);
  process->tip = true;
  process->displayTotalBytes = 1536;
  Run(process);
  NetStateWindow* window = windows();
  ASSERT_TRUE(RunUntil([&] { return window->netStateLost->IsVisible(); })) << log.Dump();
  EXPECT_EQ(process->failedWindows, 1);
  EXPECT_EQ(process->created, 3);
  EXPECT_EQ(tips, 1) << "only before the first attempt of a batch";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(log.Has(Line("failed index:" + std::to_string(i))));
  EXPECT_TRUE(log.Has(Line("open failed window")));
  Frames(5);
  EXPECT_EQ(process->created, 3) << "waits while the window is shown";
  window->netStateLost->Hide();
  // Hiding the window is all it takes to go on. The fourth downloader is the first attempt of the
  // second batch, so the tip has been shown again; two full batches make six.
  ASSERT_TRUE(RunUntil([&] { return process->created == 4; }));
  EXPECT_EQ(tips, 2);
  ASSERT_TRUE(RunUntil([&] { return process->failedWindows == 2; }));
  EXPECT_EQ(process->created, 6);
  // The listener refers to the local counter while onShown is static, so it must be gone before
  // the test returns.
  UINetStateDwnloadTipWindow::onShown.Remove(tipListener);
}

TEST_F(KessaDwnloaderProcessTest, TheRoutineKeepsItsProcessAfterTheCallerLetsGo) {
  RoutineHandle routine;
  {
    auto process = std::make_shared<TestProcess>();
    process->make = CodeDownload(0);
    process->endMsg = "done";
    // The block's end drops the caller's only pointer while the download still runs; from here the
    // routine's own reference keeps the process alive.
    routine = Run(process);
  }
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); }));
  EXPECT_EQ(text->text, "done");
}

TEST_F(KessaDwnloaderProcessTest, AProcessNotHeldInASharedPointerIsRefused) {
  // With the process on the stack the routine cannot share ownership of it, so it logs and ends
  // before asking for a downloader.
  TestProcess process;
  process.make = CodeDownload(0);
  auto routine = host->StartRoutine(process.CoDownload(slider, text));
  EXPECT_TRUE(routine.IsDone());
  EXPECT_EQ(process.created, 0);
  EXPECT_TRUE(log.Has(LogLevel::Error, "KessaDwnloaderProcess CoDownload: the process is not held in a shared_ptr"));
}

TEST_F(KessaDwnloaderProcessTest, ADestroyedBarAndTextAreLeftAlone) {
  auto process = std::make_shared<TestProcess>();
  process->make = CodeDownload(0);
  process->endMsg = "done";
  auto routine = Run(process);
  // The slider and the label are components of this object and go with it in mid-download. The
  // routine has to check both before writing, and still reaches success.
  DestroyNow(bar);
  ASSERT_TRUE(RunUntil([&] { return routine.IsDone(); }));
  EXPECT_TRUE(log.Has(Line("success")));
}

}  // namespace
