// Outside text in a log line: a name with a line end or other control characters cannot forge a line.
#include "engine/io/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogSafeTest, ControlCharactersComeOutEscapedAndTheRestAsItStands) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"ui/main.assetbundle", "ui/main.assetbundle"},
      {"a\nLOG ERROR forged.assetbundle", "a\\nLOG ERROR forged.assetbundle"},
      {"cr\r tab\t", "cr\\r tab\\t"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"esc\x1b[31m del\x7f", "esc\\x1b[31m del\\x7f"},
      {"登录 \xe5\x9c\xba", "登录 \xe5\x9c\xba"},  // UTF-8 bytes stay as they are
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::LogSafe(c.in), c.out) << c.out;
}

}  // namespace
