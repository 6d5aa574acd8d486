// The name check that guards every path and address piece: a table of names that pass, and of
// hostile names that fail with their reason; quoting keeps hostile bytes out of log lines.
#include "engine/kessa/NameCheck.h"

#include <gtest/gtest.h>

namespace {

using kessa::NameCheck;

// Problem answers an empty text for a name that passes, so both calls have to agree on each row.
// The rows include lone marks and a leading dot, which stay legal.
TEST(NameCheckTest, NamesOfTheGamePass) {
  for (const char* name :
       {"DefaultPackage", "CSharpPackage", "1.0.3", "Assembly-Logic", "Assembly-Logic_pdb",
        "GameStart_Lobby_prefab", "AOT_txt", ".hidden", "a.b.c", "-", "_", "x"}) {
    EXPECT_TRUE(NameCheck::IsValid(name)) << name;
    EXPECT_EQ(NameCheck::Problem(name), "") << name;
  }
  // The limit is inclusive: 128 bytes pass here, and the table below fails the name one byte
  // longer.
  EXPECT_TRUE(NameCheck::IsValid(std::string(NameCheck::kMaxLength, 'a')));
}

TEST(NameCheckTest, HostileNamesFailWithTheirReason) {
  const std::string badChar = "holds a character other than letters, digits, \".\", \"_\", \"-\"";
  // The character rule wins over the ".." rule: "../etc" breaks both and reports its slash. The
  // explicit length 8 keeps the zero byte and what follows it; a plain literal would end at "nul"
  // and pass.
  const std::pair<std::string, std::string> cases[] = {
      {"", "is empty"},
      {".", "is \".\""},
      {"..", "holds \"..\""},
      {"a..b", "holds \"..\""},
      {"...", "holds \"..\""},
      {"../etc", badChar},
      {"/etc/passwd", badChar},
      {"a/b", badChar},
      {"a\\b", badChar},
      {"C:name", badChar},
      {"with space", badChar},
      {std::string("nul\0byte", 8), badChar},
      {"line\nfeed", badChar},
      {"名字", badChar},
      {"a?b", badChar},
      {"%2e%2e", badChar},
      {std::string(NameCheck::kMaxLength + 1, 'a'), "is longer than 128 bytes"},
  };
  for (const auto& [name, reason] : cases) {
    EXPECT_FALSE(NameCheck::IsValid(name)) << NameCheck::Quote(name);
    EXPECT_EQ(NameCheck::Problem(name), reason) << NameCheck::Quote(name);
  }
}

TEST(NameCheckTest, QuoteEscapesAndCuts) {
  EXPECT_EQ(NameCheck::Quote("plain"), "\"plain\"");
  // Escaped as every log line escapes outside text.
  EXPECT_EQ(NameCheck::Quote("a\nb\tc\x7f"), "\"a\\nb\\tc\\x7f\"");
  EXPECT_EQ(NameCheck::Quote(std::string("\0\x01", 2)), "\"\\x00\\x01\"");
  EXPECT_EQ(NameCheck::Quote(std::string(100, 'z')), "\"" + std::string(64, 'z') + "...\"");
}

}  // namespace
