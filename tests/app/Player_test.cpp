// The vantor-player command line: what a newcomer runs first (the bare player from any folder) and
// the one-owner rule of its data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "engine/io/DataFolderLock.h"
#include "engine/io/Files.h"
#include "support/ChildProcess.h"
#include "support/Command.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ShellQuoted;
using testing_support::TempDir;

const std::string kPlayer = std::string(VANTOR_BINARY_DIR) + "/bin/vantor-player";
const fs::path kLogicModule = fs::path(VANTOR_BINARY_DIR) / "logic" / "Assembly-Logic.so";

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

// The demo content at a small scale with the sample logic module, made into folder.
Outcome MakeDemoContent(const fs::path& folder) {
  return testing_support::RunTool("vantor-demogen", "--out " + ShellQuoted(folder) + " --module " +
                                                        ShellQuoted(kLogicModule) + " --scale 0.01 --demo " +
                                                        ShellQuoted(fs::path(VANTOR_SOURCE_DIR) / "demo"));
}

// The demo content at a small scale with the sample logic module, served by nginx on loopback, and
// built-in resources whose "cdn" names that server: a start-up that reaches the entry in a moment.
class ServedDemo {
 public:
  ServedDemo() {
    const Outcome made = MakeDemoContent(dir / "content");
    if (made.exitCode != 0) throw std::runtime_error("vantor-demogen failed: " + made.output);
    server = std::make_unique<testing_support::NginxServer>(dir / "content" / "server");
    fs::copy(fs::path(VANTOR_SOURCE_DIR) / "demo" / "resources", dir / "resources", fs::copy_options::recursive);
    dir.Write("resources/cdn.txt", server->Url("") + "\n");
  }
  // The player's arguments for this content, a fresh data folder in the same temporary folder.
  std::string Arguments() const {
    return "--resources " + ShellQuoted(dir / "resources") + " --streaming " +
           ShellQuoted(dir / "content" / "shipped") + " --data " + ShellQuoted(dir / "data");
  }

  TempDir dir;
  std::unique_ptr<testing_support::NginxServer> server;
};

TEST(PlayerTest, TheBarePlayerFindsTheDemoStartSceneFromAnyFolder) {
  TempDir dir;
  // No data folder is named, so the player makes player-data in the current, empty folder, and the
  // start scene has to be found without any help from that folder.
  Outcome outcome = RunPlayerIn(dir.path(), "--max-seconds 1 --yes --quiet");
  EXPECT_EQ(outcome.output.find("is missing from"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.exitCode, 3) << outcome.output;  // the time limit: the start scene ran
  EXPECT_TRUE(fs::is_directory(dir / "player-data"));
}

// What a person types first: --help, or a mistake. The usage goes to standard output with exit 0
// when asked for; a usage error is exit 2 with a line saying what is wrong (on standard error, with
// the usage), and nothing is written, not even the data folder.
TEST(PlayerTest, HelpPrintsTheUsageAndAUsageErrorIsExitTwoWithItsReason) {
  TempDir dir;
  const fs::path missing = dir / "no-such-folder";
  const struct {
    std::string arguments;
    int exitCode;
    std::string firstLine;  // of standard output for help, of standard error otherwise
  } cases[] = {
      {"--help", 0, "usage: vantor-player [--resources DIR] [--streaming DIR] [--data DIR] [--offline] [--yes]"},
      {"-h", 0, "usage: vantor-player [--resources DIR] [--streaming DIR] [--data DIR] [--offline] [--yes]"},
      {"--streaming " + ShellQuoted(missing), 2, "--streaming: the folder " + missing.string() + " does not exist"},
      {"--resources " + ShellQuoted(missing), 2, "--resources: the folder " + missing.string() + " does not exist"},
      {"--bogus", 2, "unknown option --bogus"},
      {"--fps", 2, "--fps needs a value"},
  };
  for (const auto& c : cases) {
    const std::string stream = c.exitCode == 0 ? " 2>/dev/null" : " 2>&1 >/dev/null";
    Outcome outcome = testing_support::RunShell("cd " + ShellQuoted(dir.path()) + " && " + ShellQuoted(kPlayer) + " --max-seconds 1 " +
                                                c.arguments + " </dev/null" + stream);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.output;
    EXPECT_EQ(outcome.output.substr(0, outcome.output.find('\n')), c.firstLine) << c.arguments;
    EXPECT_NE(outcome.output.find("Exit: 0 the entry has run, 1 a fatal error, 2 a usage error, 3 the time limit"),
              std::string::npos)
        << c.arguments << "\n" << outcome.output;
    EXPECT_FALSE(fs::exists(dir / "player-data")) << c.arguments;
  }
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

// Taking the data folder removes what a killed owner's writes left; that line comes before the
// player's log sinks exist, and still reaches the terminal and the log file.
TEST(PlayerTest, TheUnfinishedWritesRemovedAtStartAreInTheTerminalAndTheLogFile) {
  TempDir dir;
  const fs::path data = dir / "data";
  dir.Write("data/prefs.json.tmp-11174-12", "{}");
  Outcome outcome = RunPlayerIn(dir.path(), "--data " + ShellQuoted(data) + " --log " + ShellQuoted(dir / "log.txt") +
                                                " --offline --yes --max-seconds 0.2");
  EXPECT_EQ(outcome.exitCode, 3) << outcome.output;
  const std::string line = "INFO the data folder " + data.string() + ": 1 unfinished writes removed\n";
  EXPECT_NE(outcome.output.find(line), std::string::npos) << outcome.output;
  const auto logged = engine::files::ReadText(dir / "log.txt");
  ASSERT_TRUE(logged);
  EXPECT_TRUE(logged->starts_with(line)) << *logged;
  EXPECT_FALSE(fs::exists(data / "prefs.json.tmp-11174-12"));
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

// Offline with closed input, the lost window comes back each time it is answered: the answers wait
// (1 s, then 2 s), so within the time limit it shows twice at most, not every frame.
TEST(PlayerTest, ClosedInputAnswersTheWindowsAfterAWaitNotEveryFrame) {
  TempDir dir;
  Outcome outcome = RunPlayerIn(dir.path(), "--data " + ShellQuoted(dir / "data") + " --offline --quiet --max-seconds 2.5");
  EXPECT_EQ(outcome.exitCode, 3) << outcome.output;
  EXPECT_NE(outcome.output.find("   (type 1, then Enter)\n  (answered [1] automatically in 1 s)\n"), std::string::npos)
      << outcome.output;
  size_t shown = 0;
  for (size_t at = outcome.output.find("┌ "); at != std::string::npos; at = outcome.output.find("┌ ", at + 1)) ++shown;
  EXPECT_GE(shown, 1u);
  EXPECT_LE(shown, 2u) << outcome.output;
}

// The sample logic module opens the login scene after the entry; without that scene it stays on the
// start scene, so the player waits after the entry and the time limit ends that wait: the entry has
// run, so the exit is 0 and the last line says so.
TEST(PlayerTest, ATimeLimitAfterTheEntryHasRunStillExitsZero) {
  if (!testing_support::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  ServedDemo demo;
  fs::remove(demo.dir / "resources" / "Tamrix_NewLogin.scene");
  Outcome outcome = RunPlayerIn(demo.dir.path(), demo.Arguments() + " --yes --quiet --max-seconds 4");
  EXPECT_NE(outcome.output.find("\nentry reached after "), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("time limit reached"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
}

// The closing line counts every byte fetched: the version files, digests and manifests as well as
// the package files, the bodies nginx says it sent.
TEST(PlayerTest, TheClosingLineCountsEveryByteTheServerSent) {
  if (!testing_support::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
  ServedDemo demo;
  Outcome outcome = RunPlayerIn(demo.dir.path(), demo.Arguments() + " --yes --quiet --max-seconds 60");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  const std::string marker = "; downloaded ";
  const size_t at = outcome.output.find(marker);
  ASSERT_NE(at, std::string::npos) << outcome.output;
  const uint64_t counted = std::stoull(outcome.output.substr(at + marker.size()));
  EXPECT_NE(outcome.output.find(" over HTTP, version files, digests and manifests included\n", at), std::string::npos)
      << outcome.output;
  // nginx writes each access line just after its answer: the sum may still be growing a moment.
  auto sentBytes = [&demo] {
    uint64_t sum = 0;
    for (const std::string& line : demo.server->AccessLog()) {
      std::istringstream fields(line);
      std::string connection, method, uri, status;
      uint64_t bytes = 0;
      fields >> connection >> method >> uri >> status >> bytes;
      sum += bytes;
    }
    return sum;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (sentBytes() != counted && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sentBytes(), counted);
  EXPECT_GT(counted, 0u);
}

// `make play`'s script on a build folder whose demo content is there already: it serves the content,
// runs the player against it to the entry, passes on its exit code and stops the server.
TEST(PlayerTest, ThePlayScriptServesTheDemoRunsThePlayerAndThenStopsTheServer) {
  TempDir build;
  for (const char* folder : {"bin", "lib", "logic"})
    fs::create_directory_symlink(fs::path(VANTOR_BINARY_DIR) / folder, build / folder);
  const Outcome made = MakeDemoContent(build / "demo-content");
  ASSERT_EQ(made.exitCode, 0) << made.output;

  Outcome outcome = testing_support::RunShell("bash " + ShellQuoted(fs::path(VANTOR_SOURCE_DIR) / "scripts/play.sh") +
                                              " " + ShellQuoted(build.path()) + " --quiet --max-seconds 60 </dev/null 2>&1");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_EQ(outcome.output.find("play: generating"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("\nentry reached after "), std::string::npos) << outcome.output;
  std::string port = engine::files::ReadText(build / "play" / "port").value_or("");
  while (!port.empty() && port.back() == '\n') port.pop_back();
  ASSERT_FALSE(port.empty());
  EXPECT_NE(outcome.output.find("play: the demo content is served at http://127.0.0.1:" + port + "/"), std::string::npos)
      << outcome.output;
  EXPECT_FALSE(testing_support::PortAccepts(std::stoi(port)));  // the server ended with the player
  EXPECT_TRUE(fs::is_directory(build / "play" / "data"));
}

}  // namespace
