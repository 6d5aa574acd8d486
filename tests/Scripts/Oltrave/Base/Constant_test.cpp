/*
 * Pins the shared constants to the values the rest of the program relies on, so that a changed
 * file name, number, colour or sound name fails here. Strings are compared by content and numbers
 * by equality, while the colour texts are checked mainly for their form. The tests share no state
 * and need no set-up, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Scripts/Oltrave/Base/Constant.h"

using Vantor::Constant;

namespace {

TEST(ConstantTest, FileNamesAndTheRootNameAreTheSharedOnes) {
  EXPECT_STREQ(Constant::GlobalObjectName, "GlobalObject");
  EXPECT_STREQ(Constant::FILE_SYSTEM_NAME, "FileSystem.zomt");
  EXPECT_STREQ(Constant::FILE_SYSTEM_NAME_MD5, "FileSystemMd5.zomt");
  EXPECT_STREQ(Constant::FILE_SYSTEM_NAME_FOR_VIDEO, "FileSystemForVideo.zomt");
  EXPECT_STREQ(Constant::STREAMING_ASSETS_FILElIST, "filelist.zomt");
  EXPECT_STREQ(Constant::VERSION_NAME, "version.zomt");
  EXPECT_STREQ(Constant::UPDATE_INFO_NAME, "updateinfo.zomt");
  EXPECT_STREQ(Constant::APK_PATCH_NAME, "zomt.apk");
  EXPECT_STREQ(Constant::APK_PATCH_VERSION_NAME, "zomt_path_version.txt");
  EXPECT_STREQ(Constant::CACHE_DIR_NAME, "___Cache");
  EXPECT_STREQ(Constant::INVITATION_DIR_NAME, "Invitation");
  EXPECT_STREQ(Constant::INVITATION_FILE_NAME, "invitation");
  EXPECT_STREQ(Constant::LINK_SERVER_TIME, "?utctime=");
  // The host is left open: "http" at the front also admits https, and only the tail of the path is
  // fixed.
  EXPECT_TRUE(std::string(Constant::ANNOUNCEMENT_HTTP_PATH).starts_with("http"));
  EXPECT_TRUE(std::string(Constant::ANNOUNCEMENT_HTTP_PATH).ends_with("/entry/notice/notice.php"));
}

TEST(ConstantTest, NumbersAndTimings) {
  EXPECT_EQ(Constant::RESOLUTION_WIDTH, 1920);
  EXPECT_EQ(Constant::RESOLUTION_HEIGHT, 1080);
  EXPECT_EQ(Constant::LARGE_SCREEN_HEIGHT, 1080);
  // Each of these spans follows from the one before: 3600 * 24 = 86400, and 86400 * 7 = 604800.
  EXPECT_EQ(Constant::HOUR_SECONDS, 3600);
  EXPECT_EQ(Constant::DAY_SECONDS, 86400);
  EXPECT_EQ(Constant::WEEK_SECONDS, 604800);
  // This is the largest 32-bit signed value, so adding even 1 to it in an int32_t overflows.
  EXPECT_EQ(Constant::ITEM_MAX_DURATION, 2147483647);
  EXPECT_EQ(Constant::ANNOUNCEMENT_PLAY_TIME, 15);
  EXPECT_EQ(Constant::STATUE_ITEM_GRAY, -1);
  EXPECT_EQ(Constant::BATTLESTORY_INFINITE_PLAYCOUNT, -1);
  EXPECT_EQ(Constant::BATTLESTORY_MIN_PROBABILITY, 0);
  EXPECT_EQ(Constant::BATTLESTORY_MAX_PROBABILITY, 10000);
  // The f suffix matters in these comparisons: a plain 0.3 is a double and does not equal the
  // float nearest to 0.3.
  EXPECT_EQ(Constant::TIME_SLOW_SCALE, 0.3f);
  EXPECT_EQ(Constant::NET_MOVE_SENDTIMER, 0.2f);
  EXPECT_EQ(Constant::WINDOW_FADE_TIME, 0.5f);
  EXPECT_EQ(Constant::MSG_DURATION, 3.0f);
  // The outer parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // between the braces.
  EXPECT_EQ(Constant::HIT_EFFECT_COLOR, (engine::Color{0.91f, 0.91f, 0.91f, 0.7f}));
  EXPECT_FALSE(Constant::CHECK_RES_LOG_ENABLED);
}

TEST(ConstantTest, ColourTextsAndSoundNames) {
  const char* colours[] = {Constant::BOON_White,        Constant::BOON_GREEN,        Constant::BOON_BLUE,
                           Constant::BOON_PURPLE,       Constant::BOON_ORANGE,       Constant::BOON_STATUE_WHITE,
                           Constant::BOON_STATUE_GREEN, Constant::BOON_STATUE_BLUE,  Constant::BOON_STATUE_PURPLE,
                           Constant::BOON_STATUE_ORANGE};
  for (const char* colour : colours) {
    std::string text = colour;
    // A fatal check, so a text of the wrong length ends the test before its characters are looked
    // at. Seven is '#' plus six hex digits.
    ASSERT_EQ(text.size(), 7u) << text;
    EXPECT_EQ(text[0], '#');
    // isxdigit is undefined for negative arguments other than EOF, which a plain char can give for
    // bytes above 0x7F, hence the cast.
    for (size_t i = 1; i < text.size(); ++i) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i]))) << text;
  }
  EXPECT_STREQ(Constant::BOON_GREEN, "#75E289");
  EXPECT_STREQ(Constant::SOUND_出场, "出场");
  EXPECT_STREQ(Constant::SOUND_受击, "受击");
  EXPECT_STREQ(Constant::SOUND_攻击, "攻击");
  EXPECT_STREQ(Constant::SOUND_复活, "复活");
  EXPECT_STREQ(Constant::SOUND_失败, "失败");
  EXPECT_STREQ(Constant::SOUND_胜利, "胜利");
  EXPECT_STREQ(Constant::SOUND_警示, "警示");
  EXPECT_STREQ(Constant::SOUND_待机, "待机");
}

}  // namespace
