/*
 * Gathers fixed values as static members of one class, so code reads them through the class name
 * and needs no object. The constexpr members are implicitly inline, so many source files can
 * include the header without duplicate definitions. The two plain inline members, a screen height
 * and a colour, are the exception: they are variables that code can change at run time, and one
 * copy is shared across the program. Related values are separate literals, so changing one does
 * not adjust the others.
 */
#pragma once
// Named constants shared with the logic module: asset file names, the root object's name, item and
// currency identifiers, story and battle labels, timings and layout numbers.
#include <cstdint>

#include "engine/math/Vector.h"

namespace Vantor {

// The compiler may fold the constexpr values into the code that uses them, so after an edit
// everything that includes this header must be rebuilt.
class Constant {
 public:
  // Texts.
  static constexpr const char* GlobalObjectName = "GlobalObject";
  // Colours are kept as "#RRGGBB" text, not as engine::Color, and must be parsed where numbers are
  // needed. "#75E289" is red 117, green 226, blue 137.
  static constexpr const char* BOON_White = "#FFFFFF";
  static constexpr const char* BOON_GREEN = "#75E289";
  static constexpr const char* BOON_BLUE = "#5BB4F5";
  static constexpr const char* BOON_PURPLE = "#C27BF2";
  static constexpr const char* BOON_ORANGE = "#F5A34B";
  // A second set with the same five suffixes but darker values: green is "#5FCB74" here and
  // "#75E289" above. The sets are independent, so a new tier needs an entry in both.
  static constexpr const char* BOON_STATUE_WHITE = "#E6E6E6";
  static constexpr const char* BOON_STATUE_GREEN = "#5FCB74";
  static constexpr const char* BOON_STATUE_BLUE = "#4C9FE0";
  static constexpr const char* BOON_STATUE_PURPLE = "#A965DB";
  static constexpr const char* BOON_STATUE_ORANGE = "#E08A32";
  // The text equals the part of the name after SOUND_. These are non-ASCII literals, so the file's
  // encoding matters: in UTF-8 each two-character text takes 6 bytes, and strlen gives 6, not 2.
  static constexpr const char* SOUND_出场 = "出场";
  static constexpr const char* SOUND_受击 = "受击";
  static constexpr const char* SOUND_攻击 = "攻击";
  static constexpr const char* SOUND_复活 = "复活";
  static constexpr const char* SOUND_失败 = "失败";
  static constexpr const char* SOUND_胜利 = "胜利";
  static constexpr const char* SOUND_警示 = "警示";
  static constexpr const char* SOUND_待机 = "待机";
  // The file and directory names from here to INVITATION_FILE_NAME hold no path separator; the
  // code that uses them supplies the folder.
  static constexpr const char* FILE_SYSTEM_NAME_FOR_VIDEO = "FileSystemForVideo.zomt";
  // The name has a lower-case l in FILElIST, and users must spell it the same way.
  static constexpr const char* STREAMING_ASSETS_FILElIST = "filelist.zomt";
  static constexpr const char* FILE_SYSTEM_NAME = "FileSystem.zomt";
  static constexpr const char* FILE_SYSTEM_NAME_MD5 = "FileSystemMd5.zomt";
  static constexpr const char* VERSION_NAME = "version.zomt";
  static constexpr const char* UPDATE_INFO_NAME = "updateinfo.zomt";
  static constexpr const char* APK_PATCH_NAME = "zomt.apk";
  static constexpr const char* APK_PATCH_VERSION_NAME = "zomt_path_version.txt";
  static constexpr const char* CACHE_DIR_NAME = "___Cache";
  static constexpr const char* INVITATION_DIR_NAME = "Invitation";
  // Differs from the directory name only in the case of its first letter, so on a case-insensitive
  // file system the two cannot sit side by side in one folder.
  static constexpr const char* INVITATION_FILE_NAME = "invitation";
  // These are const char pointers: == between two of them compares addresses. Compare the content,
  // for example through std::string_view.
  static constexpr const char* CHAPTER_TYPE_RANDOM = "random";
  static constexpr const char* CHAPTER_TYPE_MAIN = "main";
  static constexpr const char* CHAPTER_TYPE_CONTRACT = "contract";
  static constexpr const char* CHAPTER_TYPE_ACTIVITY = "activity";
  static constexpr const char* CHAPTER_TYPE_SPECIAL = "special";
  static constexpr const char* EXPLORE_LEVEL_MAX = "explore_level_max";
  static constexpr const char* START_LEVEL_STORY = "start_level_story";
  static constexpr const char* END_LEVEL_STORY = "end_level_story";
  static constexpr const char* MONSTER_EVENT_STORY = "monster_event_story";
  static constexpr const char* NPC_EVENT_STORY = "npc_event_story";
  static constexpr const char* BOON_EVENT_STORY = "boon_event_story";
  static constexpr const char* BLOOD_EVENT_STORY = "blood_event_story";
  static constexpr const char* BUFF_EVENT_STORY = "buff_event_story";
  static constexpr const char* SKILL_EVENT_STORY = "skill_event_story";
  static constexpr const char* GETITEM_EVENT_STORY = "getitem_event_story";
  static constexpr const char* ACCITEM_EVENT_STORY = "accitem_event_story";
  static constexpr const char* PETSKILL_EVENT_STORY = "petskill_event_story";
  static constexpr const char* ACTORHALL_EVENT_STORY = "actorhall_event_story";
  static constexpr const char* PETHALL_EVENT_STORY = "pethall_event_story";
  static constexpr const char* COMPLETELEVEL_EVENT_STORY = "completelevel_event_story";
  static constexpr const char* PLAYERLEVEL_EVENT_STORY = "playerlevel_event_story";
  static constexpr const char* UNLOCKNEWAREA_EVENT_STORY = "unlocknewarea_event_story";
  static constexpr const char* COMPLETEEVENT_EVENT_STORY = "completeevent_event_story";
  static constexpr const char* BOSS_APPEAR = "boss_appear";
  static constexpr const char* BUTTON_IN_CD_TIP = "button_in_cd_tip";
  // A real word, not an empty string, so a test for emptiness does not detect it.
  static constexpr const char* BATTLESTORY_NEXTCONTENT_NOTHING = "nothing";
  static constexpr const char* ANNOUNCEMENT_HTTP_PATH = "http://notice.vantor.example/entry/notice/notice.php";
  // Starts with "?", so it fits only an address that has no query part yet, and the value must be
  // appended after it.
  static constexpr const char* LINK_SERVER_TIME = "?utctime=";
  static constexpr const char* BOSS_PENDING_GOLD = "boss_pending_gold";
  static constexpr const char* PERFORM_MONSTER_PENDING_GOLD = "perform_monster_pending_gold";
  static constexpr const char* LEVEL_FIGHT_EXPLORE = "level_fight_explore";
  static constexpr const char* LEVEL_FIGHT_EVENT = "level_fight_event";
  static constexpr const char* LEVEL_FIGHT_DAILY = "level_fight_daily";
  static constexpr const char* LEVEL_FIGHT_CONTRACT = "level_fight_contract";
  static constexpr const char* LEVEL_FIGHT_ACTIVITY = "level_fight_activity";
  // Text labels, separate from the numeric ITEM_TYPE_ values below: ITEM_PET is "pet" while
  // ITEM_TYPE_PET is 21.
  static constexpr const char* ITEM_HERO = "hero";
  static constexpr const char* ITEM_PYX = "pyx";
  static constexpr const char* ITEM_WING = "wing";
  static constexpr const char* ITEM_WEAPON = "weapon";
  static constexpr const char* ITEM_PET = "pet";
  static constexpr const char* ITEM_Title = "title";

  // 32-bit integers.
  static constexpr int32_t TEST_ROOM_ID_BEGIN = 900000;
  // Both sizes are integers, so width / height gives 1; convert to float first to get 1.78.
  static constexpr int32_t RESOLUTION_WIDTH = 1920;
  static constexpr int32_t RESOLUTION_HEIGHT = 1080;
  static constexpr int32_t DIAMOND_TO_CRYSTAL_SHOP_ID = 10001;
  static constexpr int32_t DIAMOND_TO_STRENGTH_SHIP_ID = 10002;
  static constexpr int32_t DIAMOND_TO_MAGIC_CHIP_ID = 10003;
  static constexpr int32_t EXP_ID = 1001;
  static constexpr int32_t MAGIC_CHIP_ID = 1002;
  // The identifiers 2001, 2003 and 2010 are not consecutive, so they cannot be reached by counting
  // up from the first.
  static constexpr int32_t ONCE_CHEST_ID = 2001;
  static constexpr int32_t THREE_TIMES_CHEST_ID = 2003;
  static constexpr int32_t TEN_TIMES_CHEST_ID = 2010;
  static constexpr int32_t GUIDE_SINGLE_BATTLE_ID = 101;
  static constexpr int32_t GUIDE_MULTI_BATTLE_ID = 102;
  static constexpr int32_t GUIDE_LEVEL_ID = 1;
  static constexpr int32_t SELECTED_SKILL_COUNT = 3;
  static constexpr int32_t SKILL_COUNT = 6;
  static constexpr int32_t EQUIP_COUNT = 6;
  static constexpr int32_t TALENT_COUNT = 8;
  // From here to STRENGTH_ID the values run from 1 to 13 without a gap or duplicate. Other groups
  // reuse these numbers, as GUIDE_LEVEL_ID is also 1, so a bare number does not tell which group
  // it belongs to.
  static constexpr int32_t MAGIC_CRYSTAL_ID = 1;
  static constexpr int32_t MAGIC_DIAMOND_ID = 2;
  static constexpr int32_t GOLDEN_COIN_ID = 3;
  static constexpr int32_t BLOOD_COIN_ID = 4;
  static constexpr int32_t MAGIC_STONE_ID = 5;
  static constexpr int32_t LAND_STONE_ID = 6;
  static constexpr int32_t STAR_HUNT_COIN = 7;
  static constexpr int32_t ASSISTANT_COIN = 8;
  static constexpr int32_t SMALL_CURSE_ID = 9;
  static constexpr int32_t BIG_CURSE_ID = 10;
  static constexpr int32_t ENERGY_ID = 11;
  static constexpr int32_t ADD_FAVOR_ID = 12;
  static constexpr int32_t STRENGTH_ID = 13;
  // The item type numbers go on with CRYSTAL_INTENSIFY_ITEM_TYPE further down, which is 22; a new
  // type must avoid that value too.
  static constexpr int32_t ITEM_TYPE_SKIN = 20;
  static constexpr int32_t ITEM_TYPE_PET = 21;
  static constexpr int32_t TIME_DELAY_SKILL_ID = 3001;
  static constexpr int32_t BOUNCE_SKILL_SLOT = 3;
  static constexpr int32_t PET_SKILL_SLOT = 4;
  // Equal to SUPER_SKILL_INDEX but not tied to it. Counted from zero, 5 is the last position among
  // SKILL_COUNT = 6 entries.
  static constexpr int32_t SUPER_SKILL_SLOT = 5;
  static constexpr int32_t SUPER_SKILL_INDEX = 5;
  static constexpr int32_t LIST_MAXSIZE_ACTOR = 50;
  static constexpr int32_t SUPER_SKILL_LAYER = 10;
  static constexpr int32_t GEM_SLOT_LENGTH = 4;
  // 24 × 3600.
  static constexpr int32_t DAY_SECONDS = 86400;
  // 7 × 86400. Products overflow 32 bits early: 3550 weeks still fit, 3551 do not, so use 64-bit
  // arithmetic for long spans.
  static constexpr int32_t WEEK_SECONDS = 604800;
  static constexpr int32_t HOUR_SECONDS = 3600;
  // Negative, so it must stay in a signed type; converted to an unsigned one it becomes a huge
  // number.
  static constexpr int32_t STATUE_ITEM_GRAY = -1;
  // Columns and x position form pairs by mode: 8 columns at 0, or 5 columns at 240. Adjust both
  // members of a pair together.
  static constexpr int32_t INVENTORY_FULLSCREEN_COLUMNS = 8;
  static constexpr int32_t INVENTORY_NOT_FULLSCREEN_COLUMNS = 5;
  static constexpr int32_t INVENTORY_FULLSCREEN_X_POS = 0;
  static constexpr int32_t INVENTORY_NOT_FULLSCREEN_X_POS = 240;
  // Zero is taken by this name and by BATTLESTORY_ANYROLE, so a real chapter or role numbered 0
  // could not be told apart from them.
  static constexpr int32_t BATTLESTORY_ANYCHAPTERID = 0;
  static constexpr int32_t BATTLESTORY_ANYROLE = 0;
  static constexpr int32_t BATTLESTORY_INTERACTE_ROLE = 1;
  // With the minimum of 0, chances are whole numbers in steps of 0.01 percent: 2500 is a quarter,
  // 10000 is certainty.
  static constexpr int32_t BATTLESTORY_MAX_PROBABILITY = 10000;
  static constexpr int32_t BATTLESTORY_MIN_PROBABILITY = 0;
  // A marker, not a count. Code that tests for plays left with "> 0" must check for it first, or
  // it reads as used up.
  static constexpr int32_t BATTLESTORY_INFINITE_PLAYCOUNT = -1;
  static constexpr int32_t PET_INTENSIFY_PRISTINE = 0;
  static constexpr int32_t GEM_MATERIALS = 3;
  static constexpr int32_t TALEN_MATERIALS = 2;
  static constexpr int32_t RACING_STATUE_ID = 4001;
  static constexpr int32_t GUARD_STATUE_ID = 4002;
  static constexpr int32_t ANNOUNCEMENT_PLAY_TIME = 15;
  static constexpr int32_t CRYSTAL_EQUIP_COUNT = 4;
  static constexpr int32_t LEVEL_NPC_BUILD_ITEM_ID = 5001;
  static constexpr int32_t RANK_PAGE_COUNT = 20;
  static constexpr int32_t CRYSTAL_CORE = 6001;
  static constexpr int32_t CRYSTAL_INTENSIFY_ITEM_TYPE = 22;
  static constexpr int32_t PET_STARTING_CTRL_INDEX = 100;
  static constexpr int32_t MAX_PET_COUNT = 3;
  static constexpr int32_t ACHIEVEMENT_DEFAULT_SUBTYPE = 0;
  static constexpr int32_t ACHIEVEMENT_DEFAULT_CHAPTERID = 0;
  // The largest int32_t. Adding anything positive to it in 32 bits overflows, which is undefined,
  // so widen to 64 bits before adding it to a time.
  static constexpr int32_t ITEM_MAX_DURATION = 2147483647;
  // Set by the class's static initialisation, not a compile-time constant.
  static inline int32_t LARGE_SCREEN_HEIGHT = 1080;

  // 32-bit floats.
  static constexpr float POWER_INC_NUMBER_DELTA = 0.05f;
  static constexpr float MONSTER_DISAPPEAR_TIME = 1.5f;
  static constexpr float AUTO_FIGHT_DIS_SCALE = 0.8f;
  static constexpr float NET_MOVE_SENDTIMER = 0.2f;
  static constexpr float WINDOW_FADE_TIME = 0.5f;
  static constexpr float MSG_DURATION = 3.0f;
  // Half of BOUNCE_ANGLE, written as its own literal; change the two together.
  static constexpr float HALF_BOUNCE_ANGLE = 30.0f;
  static constexpr float BOUNCE_ANGLE = 60.0f;
  // Must stay at or below BOUNCE_MAX_DISTANCE, since std::clamp and similar range code require
  // ordered bounds.
  static constexpr float BOUNCE_MIN_DISTANCE = 2.0f;
  static constexpr float BOUNCE_MAX_DISTANCE = 8.0f;
  static constexpr float TIME_SLOW_SCALE = 0.3f;
  static constexpr float HIT_EFFECT_TIME = 0.1f;
  static constexpr float BATTLE_PET_SWITCH_CD = 5.0f;
  static constexpr float BATTLE_PET_REFILLMP_CD = 10.0f;

  // Set by the class's static initialisation.
  static inline engine::Color HIT_EFFECT_COLOR{0.91f, 0.91f, 0.91f, 0.7f};
  // A compile-time switch: turning it on needs a rebuild, and code under a false condition must
  // still compile unless a template discards it.
  static constexpr bool CHECK_RES_LOG_ENABLED = false;
};

}  // namespace Vantor
