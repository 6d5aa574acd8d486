/*
 * Checks how BaseAppSetting derives the pad flag and screen scales, and how its text getters
 * choose a source and cache the answer. Screen tests set a size and then measure. Text tests place
 * built-in texts or preferences and call a getter again after a change, which shows whether the
 * first answer stuck. The getters are static and keep their values between calls, so the
 * expectations need every test to begin with nothing measured or cached.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Prefs.h"
#include "engine/player/Application.h"
#include "engine/player/Screen.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

class BaseAppSettingTest : public EngineTest {
 protected:
  // Rewrites a built-in text and forgets the loaded copy, so a getter that reads again sees it.
  void Resource(const std::string& name, const std::string& text) {
    temp.Write("resources/" + name + ".txt", text);
    BuiltinResources::UnloadUnused();
  }
};

TEST_F(BaseAppSettingTest, ScreenTable) {
  struct Case {
    int width, height;
    bool pad;
    float scale, scaleR;
  };
  const Case cases[] = {
      {2048, 1536, true, 1.3333333f, 0.75f},
      {1920, 1080, false, 1, 1},
      {1740, 1000, false, 1, 1},  // exactly 1.74 is not a pad
      {1739, 1000, true, 1.7777778f / (1739.0f / 1000.0f), (1739.0f / 1000.0f) / 1.7777778f},
      {2208, 1768, true, 1.4235104f, 0.7024887f},
      {1080, 1920, true, 3.1604939f, 0.31640625f},  // portrait
      {0, 0, false, 1, 1},                          // no screen size yet
  };
  for (const Case& c : cases) {
    Screen::SetScreen(c.width, c.height);
    // Measuring is explicit here because IsPad alone would keep the answer of the first row.
    BaseAppSetting::SetScreenInfo();
    EXPECT_EQ(BaseAppSetting::IsPad(), c.pad) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(BaseAppSetting::GetScreenScale(), c.scale) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(BaseAppSetting::GetScreenScaleR(), c.scaleR) << c.width << "x" << c.height;
  }
}

TEST_F(BaseAppSettingTest, TheFirstIsPadMeasuresAndLaterOnesDoNot) {
  Screen::SetScreen(1920, 1080);
  EXPECT_FALSE(BaseAppSetting::IsPad());
  Screen::SetScreen(2048, 1536);  // not reported
  EXPECT_FALSE(BaseAppSetting::IsPad());
  EXPECT_EQ(BaseAppSetting::GetScreenScale(), 1.0f);
  BaseAppSetting::SetScreenInfo();
  EXPECT_TRUE(BaseAppSetting::IsPad());
}

TEST_F(BaseAppSettingTest, ChannelFromThePreferenceThenTheResourceThenDebug) {
  EXPECT_EQ(BaseAppSetting::GetChannelName(), "debug");
  // The first call already cached the fallback "debug", so a text that arrives later is not looked
  // at.
  Resource("channel", "official");
  EXPECT_EQ(BaseAppSetting::GetChannelName(), "debug");  // cached once non-empty
}

TEST_F(BaseAppSettingTest, AnEmptyOverrideChannelIsReadAgainUntilItHoldsText) {
  Resource("channel", "official");
  Prefs::SetText("OverrideChannel", "");
  // A stored preference wins even when empty, so the result is "" and not "official". Empty text
  // does not count as cached, which is why "beta" is picked up next and "gamma" is not.
  EXPECT_EQ(BaseAppSetting::GetChannelName(), "");
  Prefs::SetText("OverrideChannel", "beta");
  EXPECT_EQ(BaseAppSetting::GetChannelName(), "beta");
  Prefs::SetText("OverrideChannel", "gamma");
  EXPECT_EQ(BaseAppSetting::GetChannelName(), "beta");
}

TEST_F(BaseAppSettingTest, LocalVersionAndSdkFallBackAndAreTakenAsStored) {
  Application::SetVersion("3.2.1");
  EXPECT_EQ(BaseAppSetting::GetLocalVersion(), "3.2.1");
  // A text that exists but is empty is returned as it is; "Default" stands in only when the text
  // is absent. The empty answer is not kept, so the next call reads again.
  Resource("sdk", "");
  EXPECT_EQ(BaseAppSetting::GetSDK(), "");
  Resource("sdk", " Quessor\n");
  EXPECT_EQ(BaseAppSetting::GetSDK(), " Quessor\n");  // nothing trimmed
}

TEST_F(BaseAppSettingTest, SdkDefaultsToDefaultWithoutAResource) { EXPECT_EQ(BaseAppSetting::GetSDK(), "Default"); }

TEST_F(BaseAppSettingTest, SdkDebugModeOfLettersIsZeroAndNotReadAgain) {
  Resource("sdkDebugMode", "on");
  // Text that is not a number reads as 0, and 0 counts as a loaded value, so the later "3" is
  // ignored.
  EXPECT_EQ(BaseAppSetting::GetSDKDebugMode(), 0);
  Resource("sdkDebugMode", "3");
  EXPECT_EQ(BaseAppSetting::GetSDKDebugMode(), 0);
}

TEST_F(BaseAppSettingTest, SdkDebugModeOfMinusOneIsReadAgain) {
  // -1 also marks the mode as not yet read, so a stored -1 is returned but looked up again next
  // time. The spaces around the number do no harm.
  Resource("sdkDebugMode", " -1 ");
  EXPECT_EQ(BaseAppSetting::GetSDKDebugMode(), -1);
  Resource("sdkDebugMode", "2");
  EXPECT_EQ(BaseAppSetting::GetSDKDebugMode(), 2);
  Resource("sdkDebugMode", "5");
  EXPECT_EQ(BaseAppSetting::GetSDKDebugMode(), 2);
}

TEST_F(BaseAppSettingTest, SdkDebugModeWithoutAResourceIsZero) { EXPECT_EQ(BaseAppSetting::GetSDKDebugMode(), 0); }

TEST_F(BaseAppSettingTest, InitCdnUrlTakesTheFirstLineWithoutAProbe) {
  BaseAppSetting::InitCdnUrl();
  EXPECT_EQ(BaseAppSetting::CDN_URL(), "");
  EXPECT_TRUE(log.Has(LogLevel::Error, "[cdn]the built-in text \"cdn\" is missing"));
  Resource("cdn", "http://a.example\nhttp://b.example\n");
  // A second call reads the text afresh, so an earlier failure does not stick. Only the text
  // before the first line break is taken.
  BaseAppSetting::InitCdnUrl();
  EXPECT_EQ(BaseAppSetting::CDN_URL(), "http://a.example");
}

}  // namespace
