/*
 * Exercises a shared stack of named timing marks. Begin opens a mark, End closes the innermost
 * one, returns its seconds and logs a line with one tab for each mark still open below it. Calls
 * therefore have to pair up, and an End too many yields zero and an error. BeginUsing and the
 * handler tie the closing End to a C++ scope. Time advances through Step, so the expected seconds
 * are known in advance.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/PerformanceRecorder.h"
#include "Scripts/Oltrave/Base/PerformanceRecorderHandler.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

class PerformanceRecorderTest : public EngineTest {};

TEST_F(PerformanceRecorderTest, NestedMarksLogInnerFirstIndentedByTheMarksStillOpen) {
  PerformanceRecorder::Begin("A");
  Step(0.5);
  PerformanceRecorder::Begin("B");
  Step(0.25);
  PerformanceRecorder::Begin("C");
  Step(1.0);
  EXPECT_FLOAT_EQ(PerformanceRecorder::End(), 1.0f);
  // An outer mark's time includes its inner marks: B is 0.25 + 1.0 = 1.25, and A adds the 0.5
  // before B for 1.75.
  EXPECT_FLOAT_EQ(PerformanceRecorder::End(), 1.25f);
  EXPECT_FLOAT_EQ(PerformanceRecorder::End(), 1.75f);
  EXPECT_EQ(log.texts(LogLevel::Info),
            (std::vector<std::string>{"[performance]\t\t C 1", "[performance]\t B 1.25", "[performance] A 1.75"}));
}

TEST_F(PerformanceRecorderTest, EndWithoutAnOpenMarkReturnsZeroAndLogsAnError) {
  EXPECT_EQ(PerformanceRecorder::End(), 0.0f);
  EXPECT_TRUE(log.Has(LogLevel::Error, "PerformanceRecorder begin end not pair"));
  PerformanceRecorder::Begin("LoadFileSystem");
  Step(1.25);
  PerformanceRecorder::End();
  EXPECT_TRUE(log.Has(LogLevel::Info, "[performance] LoadFileSystem 1.25"));  // the stack stayed empty
}

TEST_F(PerformanceRecorderTest, SecondsAreTheShortestTextOfTheFloat) {
  struct Case {
    float seconds;
    const char* text;
  };
  // The text has just enough digits to identify the float. Exponent form, with at least two
  // exponent digits, starts below 0.0001 and at 1e9: 0.0001 and 123456790 stay plain, while
  // 6.4413995e-05 and 1e9 do not.
  const Case cases[] = {{1.25f, "1.25"},
                        {0.1f, "0.1"},
                        {0, "0"},
                        {3.3333333f, "3.3333333"},
                        {0.0001f, "0.0001"},
                        {0.00012345f, "0.00012345"},
                        {6.4413995e-05f, "6.4413995E-05"},
                        {1e-7f, "1E-07"},
                        {1.5e-38f, "1.5E-38"},
                        {123456790.0f, "123456790"},
                        {100000000.0f, "100000000"},
                        {1e9f, "1E+09"},
                        {1.5e10f, "1.5E+10"},
                        {3e38f, "3E+38"},
                        {-2.5f, "-2.5"},
                        {-6.4413995e-05f, "-6.4413995E-05"},
                        {1234.5f, "1234.5"}};
  for (const Case& c : cases)
    EXPECT_EQ(PerformanceRecorder::FormatLine(0, "x", c.seconds), std::string("[performance] x ") + c.text);
  EXPECT_EQ(PerformanceRecorder::FormatLine(2, "catalog load", 2), "[performance]\t\t catalog load 2");
}

void LeaveEarly(bool early) {
  // The scope has to be held in a named variable; a discarded temporary would close the mark at
  // the end of this statement.
  auto scope = PerformanceRecorder::BeginUsing("scoped");
  if (early) return;
  PerformanceRecorder::Begin("inner");
  PerformanceRecorder::End();
}

TEST_F(PerformanceRecorderTest, AScopeClosesItsMarkAlsoWhenLeftEarly) {
  LeaveEarly(true);
  EXPECT_EQ(log.texts(LogLevel::Info), std::vector<std::string>{"[performance] scoped 0"});
  log.Clear();
  LeaveEarly(false);
  EXPECT_EQ(log.texts(LogLevel::Info), (std::vector<std::string>{"[performance]\t inner 0", "[performance] scoped 0"}));
}

TEST_F(PerformanceRecorderTest, ADisposedHandlerClosesOnlyOnce) {
  PerformanceRecorder::Begin("outer");
  {
    // The handler's destructor still runs after Dispose. If it called End again, it would pop
    // "outer" and the End below would log an error.
    PerformanceRecorderHandler handler("inner");
    handler.Dispose();
  }
  EXPECT_EQ(log.texts(LogLevel::Info), std::vector<std::string>{"[performance]\t inner 0"});
  EXPECT_FLOAT_EQ(PerformanceRecorder::End(), 0);  // outer was still open
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

}  // namespace
