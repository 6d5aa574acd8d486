// What the player shows in the terminal, on the engine's virtual clock: a run of identical log
// lines shows as its first line and one note of how often it repeated, when the run ends and every
// 10 s while it goes on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

#include "app/TerminalView.h"
#include "support/CapturedFile.h"
#include "support/EngineTest.h"

namespace {

using engine::LogLevel;

class TerminalViewTest : public testing_support::EngineTest {};

struct FoldCase {
  const char* name;
  bool quiet;
  // One step each: "L<text>" an error line, "I<text>" an info line, "B<text>" a block,
  // "T<seconds>" time passing, "F" the finish.
  std::vector<std::string> steps;
  std::string shown;
};

TEST_F(TerminalViewTest, ARunOfIdenticalLinesShowsItsFirstLineAndHowOftenItRepeated) {
  const FoldCase cases[] = {
      {"a run ends with another line", false, {"La", "La", "La", "Lb"}, "ERROR a\n(the line above repeated 2 times)\nERROR b\n"},
      {"lines that differ are all shown", false, {"La", "Lb", "La"}, "ERROR a\nERROR b\nERROR a\n"},
      {"the level is part of the line", false, {"La", "Ia", "Ia", "F"}, "ERROR a\nINFO a\n(the line above repeated 1 time)\n"},
      {"a block ends the run", false, {"La", "La", "Bwindow", "La"}, "ERROR a\n(the line above repeated 1 time)\nwindow\nERROR a\n"},
      {"the finish ends the run", false, {"La", "La", "La", "F"}, "ERROR a\n(the line above repeated 2 times)\n"},
      {"a single line has no note", false, {"La", "Lb", "F"}, "ERROR a\nERROR b\n"},
      {"quiet: info lines are not shown and do not end a run", true, {"La", "Ix", "La", "F"}, "ERROR a\n(the line above repeated 1 time)\n"},
      {"every 10 s while the run goes on, the count so far",
       false,
       {"La", "T4", "La", "T6", "La", "La", "T9", "La", "T1", "La", "La", "Lb"},
       "ERROR a\n(the line above repeated 2 times)\n(the line above repeated 5 times)\n"
       "(the line above repeated 6 times)\nERROR b\n"},
      {"a note already told is not told again at the end", false, {"La", "T10", "La", "Lb"},
       "ERROR a\n(the line above repeated 1 time)\nERROR b\n"},
  };
  for (const FoldCase& c : cases) {
    testing_support::CapturedFile out;
    TerminalView view(c.quiet, false, out.get(), out.get());
    for (const std::string& step : c.steps) {
      const std::string rest = step.substr(1);
      switch (step[0]) {
        case 'L': view.Line(LogLevel::Error, rest); break;
        case 'I': view.Line(LogLevel::Info, rest); break;
        case 'B': view.Block(rest); break;
        case 'T': Step(std::stod(rest)); break;
        case 'F': view.Finish(); break;
      }
    }
    EXPECT_EQ(out.Text(), c.shown) << c.name;
  }
}

// Log sinks run on whatever thread logs (a flusher's or a worker's warning), while the main thread
// shows blocks: every line is shown or counted in its note, and none is lost or shown twice.
TEST_F(TerminalViewTest, LinesLoggedOnAnotherThreadBesideBlocksAreEachShownOrCounted) {
  constexpr int kLines = 2000;
  testing_support::CapturedFile out;
  TerminalView view(false, false, out.get(), out.get());
  std::thread other([&view] {
    for (int i = 0; i < kLines; ++i) view.Line(LogLevel::Warning, "from another thread");
  });
  for (int i = 0; i < 200; ++i) view.Block("block");
  other.join();
  view.Finish();
  long long accounted = 0;
  std::istringstream shown(out.Text());
  const std::string note = "(the line above repeated ";
  for (std::string line; std::getline(shown, line);) {
    if (line == "WARNING from another thread") ++accounted;
    if (line.rfind(note, 0) == 0) accounted += std::stoll(line.substr(note.size()));
  }
  EXPECT_EQ(accounted, kLines);
}

}  // namespace
