// The player's answers to the network-state windows, on the engine's virtual clock with the demo's
// start scene: automatic answers wait 1 s, then twice as long each time the same window comes back
// (at most 30 s), and 1 s again once the start-up has moved on; a typed answer is taken at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/AOTScripts/UINetStateWindow/NetStateWindow.h"
#include "Scripts/AOTScripts/UINetStateWindow/UINetStateLostWindow.h"
#include "app/StartWatch.h"
#include "app/WindowPrompter.h"
#include "engine/core/Scenes.h"
#include "engine/player/Application.h"
#include "engine/player/Time.h"
#include "support/CapturedFile.h"
#include "support/EngineTest.h"

namespace {

using engine::Application;
using engine::NetworkReach;
using Vantor::UINetStateLostWindow;

constexpr double kFrame = 1.0 / 16;  // exact in binary, so waits add up exactly

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The demo's start scene, which names no content server, offline: the network gate shows the lost
// window again each time it is answered while the device stays offline.
class WindowPrompterTest : public testing_support::EngineTest {
 protected:
  WindowPrompterTest() {
    std::filesystem::copy(std::filesystem::path(VANTOR_SOURCE_DIR) / "demo/resources", resources,
                          std::filesystem::copy_options::recursive);
    Application::SetNetworkReach(NetworkReach::None);
    shownListener = UINetStateLostWindow::onShown.Add(
        [this](UINetStateLostWindow&) { shownAt.push_back(engine::Time::realtimeSinceStartup()); });
  }
  ~WindowPrompterTest() override { UINetStateLostWindow::onShown.Remove(shownListener); }

  // Frames until answered() reaches count (at most 200 virtual seconds), poll running before each;
  // the virtual time of each answer.
  template <typename Poll, typename Answered>
  std::vector<double> RunUntilAnswered(size_t count, Poll poll, Answered answered) {
    std::vector<double> times;
    for (int frame = 0; frame < int(200 / kFrame) && times.size() < count; ++frame) {
      Step(kFrame);
      const int before = answered();
      poll();
      if (answered() > before) times.push_back(engine::Time::realtimeSinceStartup());
    }
    return times;
  }
  // How long each answered showing waited.
  std::vector<double> Waits(const std::vector<double>& answeredAt) const {
    std::vector<double> waits;
    for (size_t i = 0; i < answeredAt.size() && i < shownAt.size(); ++i) waits.push_back(answeredAt[i] - shownAt[i]);
    return waits;
  }

  testing_support::CapturedFile out;
  TerminalView view{false, false, out.get(), out.get()};
  std::vector<double> shownAt;
  int shownListener = 0;
};

TEST_F(WindowPrompterTest, AutomaticAnswersWaitTwiceAsLongEachTimeTheSameWindowComesBackUpToThirtySeconds) {
  WindowPrompter prompter(view, true, -1);
  ASSERT_TRUE(engine::Scenes::LoadNow("Start"));
  const auto answeredAt = RunUntilAnswered(8, [&] { prompter.Poll(); }, [&] { return prompter.answered(); });
  EXPECT_EQ(Waits(answeredAt), (std::vector<double>{1, 2, 4, 8, 16, 30, 30, 30}));
  const std::string shown = out.Text();
  EXPECT_EQ(Count(shown, "┌ "), 8u) << shown;
  EXPECT_EQ(Count(shown, "(type 1"), 0u) << shown;
  for (const char* wait : {"1", "2", "4", "8", "16"})
    EXPECT_EQ(Count(shown, std::string("  (answered [1] automatically in ") + wait + " s)\n"), 1u) << wait << "\n" << shown;
  EXPECT_EQ(Count(shown, "  (answered [1] automatically in 30 s)\n"), 3u) << shown;
}

// The start-up passes the network gate and stops at the content-server step: the lost window again,
// the same text and button, but the start-up has moved on, so its wait starts from 1 s again.
TEST_F(WindowPrompterTest, TheWaitStartsAgainFromOneSecondOnceTheStartUpMovesOn) {
  PlayerOptions options;
  options.yes = true;
  ASSERT_TRUE(engine::Scenes::LoadNow("Start"));
  StartWatch watch(options, view);
  auto lostVisible = [] {
    Vantor::GlobalObject* root = Vantor::GlobalObject::Get();
    Vantor::NetStateWindow* windows = root ? root->netStateWindow() : nullptr;
    return windows && windows->netStateLost && windows->netStateLost->IsVisible();
  };
  int answers = 0;
  auto poll = [&] {
    const bool before = lostVisible();
    watch.Poll();
    if (before && !lostVisible()) ++answers;
    // Online while the gate's third showing waits, so its answer lets the start-up through.
    if (shownAt.size() == 3) Application::SetNetworkReach(NetworkReach::LocalNetwork);
  };
  const auto answeredAt = RunUntilAnswered(5, poll, [&] { return answers; });
  EXPECT_EQ(Waits(answeredAt), (std::vector<double>{1, 2, 4, 1, 2}));
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "[cdn]the built-in text \"cdn\" is missing")) << log.Dump();
}

TEST_F(WindowPrompterTest, ATypedAnswerIsTakenAtOnceAndTheEndOfInputAnswersAutomaticallyAfterTheWait) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  WindowPrompter prompter(view, false, input[0]);
  ASSERT_TRUE(engine::Scenes::LoadNow("Start"));
  Step(kFrame);
  ASSERT_EQ(shownAt.size(), 1u);
  for (int i = 0; i < 100; ++i) {  // no answer is typed: the window waits for one
    prompter.Poll();
    Step(kFrame);
  }
  EXPECT_EQ(prompter.answered(), 0);
  ASSERT_EQ(::write(input[1], "1\n", 2), 2);
  prompter.Poll();
  EXPECT_EQ(prompter.answered(), 1);  // in the same poll, whenever the window showed
  Step(kFrame);
  Step(kFrame);
  ASSERT_EQ(shownAt.size(), 2u);

  ::close(input[1]);  // the input ends: from now on the answers are automatic, and paced
  prompter.Poll();
  const double ended = engine::Time::realtimeSinceStartup();
  const auto answeredAt = RunUntilAnswered(2, [&] { prompter.Poll(); }, [&] { return prompter.answered() - 1; });
  EXPECT_EQ(answeredAt.size(), 2u);
  if (answeredAt.size() == 2) {
    EXPECT_EQ(answeredAt[0] - ended, 1.0);
    EXPECT_EQ(answeredAt[1] - shownAt[2], 2.0);
  }
  const std::string shown = out.Text();
  EXPECT_EQ(Count(shown, "   (type 1, then Enter)\n"), 2u) << shown;
  EXPECT_EQ(Count(shown, "  (answered [1] automatically in 1 s)\n"), 1u) << shown;
  ::close(input[0]);
}

}  // namespace
