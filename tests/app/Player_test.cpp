// The vantor-player command line: what a newcomer runs first (the bare player from any folder) and
// the one-owner rule of its data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "engine/io/DataFolderLock.h"
#include "engine/io/Files.h"
#include "support/ChildProcess.h"
#include "support/Command.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ShellQuoted;
using testing_support::TempDir;

const std::string kPlayer = std::string(VANTOR_BINARY_DIR) + "/bin/vantor-player";

using Outcome = testing_support::CommandOutcome;

// Runs the player from folder with these arguments, through the shell.
Outcome RunPlayerIn(const fs::path& folder, const std::string& arguments) {
  // The arguments go in unquoted so that several can be passed, which leaves callers to quote any
  // path among them. Error output is merged into the captured text, and input is empty so the
  // player cannot wait for typing.
  return testing_support::RunShell("cd " + ShellQuoted(folder) + " && " + ShellQuoted(kPlayer) + " " + arguments +
                                   " </dev/null 2>&1");
}

// Every entry below folder with its size and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keys are paths relative to the folder, and values read like "2@" followed by the time;
  // anything but a regular file counts as size 0. The time lets a rewrite of equal length show.
  std::map<std::string, std::string> out;
  for (auto& entry : fs::recursive_directory_iterator(folder)) {
    std::error_code ec;
    auto size = entry.is_regular_file() ? entry.file_size(ec) : 0;
    auto time = fs::last_write_time(entry.path(), ec).time_since_epoch().count();
    out[fs::relative(entry.path(), folder).string()] = std::to_string(size) + "@" + std::to_string(time);
  }
  return out;
}

TEST(PlayerTest, TheBarePlayerFindsTheDemoStartSceneFromAnyFolder) {
  TempDir dir;
  // No data folder is named, so the player makes player-data in the current, empty folder, and the
  // start scene has to be found without any help from that folder.
  Outcome outcome = RunPlayerIn(dir.path(), "--max-seconds 1 --yes --quiet");
  EXPECT_EQ(outcome.output.find("is missing from"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.exitCode, 3) << outcome.output;  // the time limit: the start scene ran
  EXPECT_TRUE(fs::is_directory(dir / "player-data"));
}

TEST(PlayerTest, ASecondOwnerOfTheDataFolderStopsAtOnceAndWritesNothing) {
  TempDir dir;
  const fs::path data = dir / "data";
  fs::create_directories(data);
  dir.Write("data/___FilePrefs_HotfixName", "h1");
  std::string error;
  auto holder = engine::DataFolderLock::Take(data, &error);
  ASSERT_TRUE(holder) << error;
  // Taken after the lock, so that whatever taking it writes is already part of the picture.
  const auto before = Snapshot(data);

  Outcome outcome = RunPlayerIn(dir.path(), "--data " + ShellQuoted(data) + " --offline --yes --max-seconds 5");
  EXPECT_EQ(outcome.exitCode, 1);
  // This test process holds the lock itself, hence its own pid in the message. The whole output is
  // compared, so any additional line fails the test.
  EXPECT_EQ(outcome.output, "the data folder " + data.string() + " is in use by another player (pid " +
                                std::to_string(::getpid()) + ")\n");
  EXPECT_EQ(Snapshot(data), before);
}

TEST(PlayerTest, TwoPlayersOnOneDataFolderTheSecondNamesTheFirst) {
  TempDir dir;
  const fs::path data = dir / "data";
  testing_support::ChildProcess first;
  // Offline, the first player waits at the network gate until it is stopped.
  ASSERT_TRUE(first.Start({kPlayer, "--data", data.string(), "--offline", "--yes", "--quiet", "--max-seconds", "60"},
                          dir / "first.txt"));
  const std::string pidLine = std::to_string(first.pid()) + "\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The lock file holding the first player's pid and a newline is the sign that it owns the
  // folder; starting the second one earlier would be a race. The loop also ends at the deadline,
  // so the text is checked again below. The first player's limit of 60 seconds outlasts this wait
  // of at most 20 plus the second player's 5.
  while (engine::files::ReadText(data / engine::DataFolderLock::kFileName) != pidLine &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(engine::files::ReadText(data / engine::DataFolderLock::kFileName), pidLine);
  ASSERT_TRUE(first.Running());

  Outcome outcome = RunPlayerIn(dir.path(), "--data " + ShellQuoted(data) + " --offline --yes --max-seconds 5");
  EXPECT_EQ(outcome.exitCode, 1);
  // The newline is cut off the pid line, so "4321\n" appears in the message as "4321".
  EXPECT_EQ(outcome.output,
            "the data folder " + data.string() + " is in use by another player (pid " + pidLine.substr(0, pidLine.size() - 1) + ")\n");
}

}  // namespace
