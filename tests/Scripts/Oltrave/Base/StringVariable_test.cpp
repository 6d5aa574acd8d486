#include "Scripts/Oltrave/Base/StringVariable.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "support/TempDir.h"

using Vantor::StringVariable;

TEST(StringVariableTest, WholeNumbers) {
  struct Case {
    const char* text;
    int32_t asInt;
    int64_t asLong;
    uint8_t asByte;
  };
  // Surrounding white space and one sign are accepted, but the rest must be digits. The range is
  // checked per type, and a value outside it reads as 0 instead of wrapping: "-3" is 0 as a byte,
  // not 253, and "2147483648" is 0 as an int but intact as a long.
  const std::vector<Case> cases{
      {"42", 42, 42, 42},
      {" \t42\n", 42, 42, 42},
      {"+7", 7, 7, 7},
      {"-3", -3, -3, 0},
      {"-0", 0, 0, 0},
      {"255", 255, 255, 255},
      {"256", 256, 256, 0},
      {"2147483647", INT32_MAX, INT32_MAX, 0},
      {"-2147483648", INT32_MIN, INT32_MIN, 0},
      {"2147483648", 0, 2147483648LL, 0},
      {"-9223372036854775808", 0, INT64_MIN, 0},
      {"9223372036854775808", 0, 0, 0},
      {"99999999999999999999999", 0, 0, 0},
      {"1.5", 0, 0, 0},
      {"1 2", 0, 0, 0},
      {"+-1", 0, 0, 0},
      {"- 1", 0, 0, 0},
      {"0x10", 0, 0, 0},
      {"12abc", 0, 0, 0},
      {"", 0, 0, 0},
      {"x", 0, 0, 0},
  };
  for (const Case& c : cases) {
    StringVariable v(c.text);
    EXPECT_EQ(v.intValue(), c.asInt) << c.text;
    EXPECT_EQ(v.longValue(), c.asLong) << c.text;
    EXPECT_EQ(v.byteValue(), c.asByte) << c.text;
  }
}

TEST(StringVariableTest, DecimalNumbers) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* text;
    float value;
  };
  const std::vector<Case> cases{
      {"1.5", 1.5f},     {" -2.25 ", -2.25f}, {"+3", 3.0f},   {"1e3", 1000.0f}, {"2.5E-1", 0.25f},
      {".5", 0.5f},      {"7.", 7.0f},        {"1,234.5", 1234.5f}, {"1e39", inf}, {"-1e39", -inf},
      {"1e-50", 0.0f},   {"abc", 0.0f},       {"", 0.0f},     {"1.2.3", 0.0f},  {"0x10", 0.0f},
      {",5", 0.0f},      {"1.5x", 0.0f},      {"1,5", 15.0f},
      // Past even a double's range: the signed infinity, or zero below it, by the digits' size.
      {"1e400", inf},    {"-1e400", -inf},    {"+1e400", inf}, {"0.00001e400", inf}, {"12,345e99999999999", inf},
      {"1e-400", 0.0f},  {"-1e-400", -0.0f},  {"1000e-400", 0.0f}, {"0.0001e-99999999999", 0.0f},
      {"0.5e39", inf},   {"1e39", inf},       {"0.0001e43", inf}, {"100e-50", 0.0f},
      // One sign only.
      {"+-1", 0.0f},     {"-+1", 0.0f},       {"++1", 0.0f},  {"--1", 0.0f},    {"+ 1", 0.0f},
      // The words for infinity and not-a-number are no decimal numbers.
      {"inf", 0.0f},     {"-inf", 0.0f},      {"+inf", 0.0f}, {"Infinity", 0.0f}, {"nan", 0.0f},
      {"NaN", 0.0f},     {" nan ", 0.0f},     {"-nan(1)", 0.0f},
  };
  for (const Case& c : cases) {
    const float got = StringVariable(c.text).floatValue();
    EXPECT_EQ(got, c.value) << c.text;
    EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << c.text;
  }
  const engine::Vector3 v = StringVariable("inf,nan,2").vectorValue();
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 2.0f);
}

TEST(StringVariableTest, OnlyTheWordTrueIsTrue) {
  struct Case {
    const char* text;
    bool value;
  };
  for (Case c : {Case{"true", true}, Case{" TRUE ", true}, Case{"True", true}, Case{"1", false},
                 Case{"yes", false}, Case{"", false}, Case{"truex", false}, Case{"tru", false}}) {
    EXPECT_EQ(StringVariable(c.text).boolValue(), c.value) << c.text;
  }
}

TEST(StringVariableTest, VectorsNeedTheirExactPieceCount) {
  struct Case {
    const char* text;
    engine::Vector3 v3;
    engine::Vector2 v2;
  };
  // A wrong number of pieces zeroes the whole vector, but a bad piece zeroes just its own
  // component. Empty pieces count: "1,2," has three, so it is the 3-vector (1, 2, 0) and no
  // 2-vector.
  const std::vector<Case> cases{
      {"1,2,3", {1, 2, 3}, {0, 0}},
      {"1,2", {0, 0, 0}, {1, 2}},
      {"1.5,x,-3", {1.5f, 0, -3}, {0, 0}},
      {" 4 , 5 ", {0, 0, 0}, {4, 5}},
      {"1,2,", {1, 2, 0}, {0, 0}},
      {"1,2,3,4", {0, 0, 0}, {0, 0}},
      {"", {0, 0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    StringVariable v(c.text);
    EXPECT_EQ(v.vectorValue(), c.v3) << c.text;
    EXPECT_EQ(v.vectorValue2(), c.v2) << c.text;
  }
}

TEST(StringVariableTest, EachVectorIsParsedOnceOnItsOwn) {
  StringVariable v("1,2");
  EXPECT_EQ(v.vectorValue2(), (engine::Vector2{1, 2}));
  // Changing content does not clear a cached vector. Each kind keeps the value from its own first
  // read, so the two can stem from different texts.
  v.content = "7,8,9";
  EXPECT_EQ(v.vectorValue2(), (engine::Vector2{1, 2}));    // cached
  EXPECT_EQ(v.vectorValue(), (engine::Vector3{7, 8, 9}));  // first read of its own
  v.content = "0,0,0";
  EXPECT_EQ(v.vectorValue(), (engine::Vector3{7, 8, 9}));
}

TEST(StringVariableTest, StringArraysKeepEmptyPieces) {
  using Strings = std::vector<std::string>;
  // Comma, minus and bar all separate; the semicolon does not, as the last case shows.
  EXPECT_EQ(StringVariable("1,2-3|4").stringArrayValue(), (Strings{"1", "2", "3", "4"}));
  EXPECT_EQ(StringVariable("5,,6").stringArrayValue(), (Strings{"5", "", "6"}));
  EXPECT_EQ(StringVariable("").stringArrayValue(), (Strings{""}));
  EXPECT_EQ(StringVariable("a;b").stringArrayValue(), (Strings{"a;b"}));
}

TEST(StringVariableTest, IntArraysParseEveryPiece) {
  using Ints = std::vector<int32_t>;
  EXPECT_EQ(StringVariable("-5").intArr(), (Ints{0, 5}));  // the minus sign is a separator
  // Spaces and a plus sign are accepted in a piece, and the empty piece after the bar counts as 0.
  EXPECT_EQ(StringVariable(" 7 ,+8|").intArr(), (Ints{7, 8, 0}));
  EXPECT_EQ(StringVariable("2147483647").intArr(), (Ints{INT32_MAX}));
  // Unlike intValue, which turns such text into 0, the array throws, with separate exception types
  // for text that is no whole number and for one too large.
  EXPECT_THROW(StringVariable("1,a").intArr(), std::invalid_argument);
  EXPECT_THROW(StringVariable("1.5").intArr(), std::invalid_argument);
  EXPECT_THROW(StringVariable("1,2147483648").intArr(), std::out_of_range);
}

namespace {

struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
};

// Switches the C and the C++ locale of the process to ones that write "," as the decimal point.
// The C one comes from the system, generated into a temporary folder when it is not installed.
class CommaLocale {
 public:
  // The new locale owns the facet and deletes it. A locale with a custom facet has no name, so
  // making it global leaves the C locale alone; that one is switched separately below.
  CommaLocale() : mOldCpp(std::locale::global(std::locale(std::locale::classic(), new CommaPoint))) {
    // A null name just asks for the current setting. It is copied into a string because a later
    // setlocale call may overwrite the returned buffer.
    mOldC = std::setlocale(LC_ALL, nullptr);
    cActive = Use("de_DE.UTF-8") || (Generate() && Use("de_DE.UTF-8"));
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, mOldC.c_str());
    std::locale::global(mOldCpp);
  }

  bool cActive = false;

 private:
  static bool Use(const char* name) {
    // The decimal point is checked as well, since a locale of that name is of use here only if it
    // really writes a comma.
    return std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",";
  }
  bool Generate() {
    std::string out = (mDir.path() / "de_DE.UTF-8").string();
    std::string command = "localedef -i de_DE -f UTF-8 '" + out + "' >/dev/null 2>&1";
    // A failing exit status is tolerated when the output exists, as localedef can report a problem
    // and still have written the locale.
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(out)) return false;
    // LOCPATH makes the C library look for locales in the temporary folder, so the second Use can
    // find the one just generated.
    return setenv("LOCPATH", mDir.path().c_str(), 1) == 0;
  }

  testing_support::TempDir mDir;
  std::locale mOldCpp;
  std::string mOldC;
};

}  // namespace

TEST(StringVariableTest, NumbersIgnoreTheProcessLocale) {
  CommaLocale locale;
  if (locale.cActive) {
    // With a comma as decimal point, strtod stops at the dot and returns 1.
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);  // the C locale really is in force
  } else {
    std::cerr << "no comma-decimal C locale here; checking the C++ locale only\n";
  }
  EXPECT_EQ(StringVariable("1.5").floatValue(), 1.5f);
  // The comma remains a group mark even where the locale uses it as the decimal point: 15, not
  // 1.5.
  EXPECT_EQ(StringVariable("1,5").floatValue(), 15.0f);
  EXPECT_EQ(StringVariable("0.25,-1.5,2e1").vectorValue(), (engine::Vector3{0.25f, -1.5f, 20.0f}));
  EXPECT_EQ(StringVariable("1.000").intValue(), 0);
}
