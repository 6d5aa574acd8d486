// The headless player: opens the start scene from the built-in resources, runs frames on the real
// clock, draws the loading bar in the terminal, shows the network-state windows as prompts, and ends
// once the logic module's entry has run (0, even when the time limit comes in the wait after it),
// on the time limit before the entry (3), on a usage error (2) or on a fatal error (1), a data folder
// in use by another player included.
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "PlayerOptions.h"
#include "StartWatch.h"
#include "TerminalView.h"
#include "engine/core/Scenes.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/DataFolderLock.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/kessa/Manager.h"
#include "engine/player/Application.h"
#include "engine/player/Player.h"
#include "engine/routine/Scheduler.h"

namespace {

void SetUpEnvironment(const PlayerOptions& o) {
  engine::Application::SetWritableFolder(o.data);
  engine::Application::SetShippedFolder(o.streaming);
  engine::Application::SetDataPath(o.data);
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetNetworkReach(o.offline ? engine::NetworkReach::None : engine::NetworkReach::LocalNetwork);
  engine::BuiltinResources::SetRoot(o.resources);
}

// Every log line to the file (when asked) and to the terminal.
void AddLogSinks(const PlayerOptions& o, TerminalView& view, std::ofstream& file) {
  if (!o.logFile.empty()) {
    file.open(o.logFile, std::ios::out | std::ios::trunc);
    engine::Log::AddSink([&file](engine::LogLevel level, std::string_view text) {
      file << engine::LogLevelName(level) << ' ' << text << '\n';
      file.flush();
    });
  }
  engine::Log::AddSink([&view](engine::LogLevel level, std::string_view text) { view.Line(level, text); });
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = ParsePlayerOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), PlayerUsage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(PlayerUsage().c_str(), stdout);
    return 0;
  }
  // One owner per data folder: a second player stops here, before it writes anything into it (its
  // log file included, which may be the first one's). What taking the folder logs is kept until the
  // sinks are there.
  engine::files::CreateFolders(options->data);
  std::vector<std::pair<engine::LogLevel, std::string>> early;
  const int earlySink = engine::Log::AddSink(
      [&early](engine::LogLevel level, std::string_view text) { early.emplace_back(level, std::string(text)); });
  std::unique_ptr<engine::DataFolderLock> lock = engine::DataFolderLock::Take(options->data, &error);
  engine::Log::RemoveSink(earlySink);
  if (!lock) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  TerminalView view(options->quiet, isatty(STDOUT_FILENO) != 0, stdout, stderr);
  std::ofstream logFile;
  AddLogSinks(*options, view, logFile);
  for (const auto& [level, text] : early) engine::Log::Write(level, text);
  SetUpEnvironment(*options);

  engine::Player player(engine::Player::ClockKind::Real);
  engine::Scheduler::SetTrace(options->traceRoutines);
  if (!engine::Scenes::LoadNow(options->scene)) {
    std::fprintf(stderr, "the start scene \"%s\" is missing from %s\n", options->scene.c_str(),
                 options->resources.string().c_str());
    return 1;
  }
  StartWatch watch(*options, view);
  const bool ended = player.RunUntil([&] { return watch.Poll(); }, options->fps, options->maxSeconds);
  kessa::Manager::Shutdown();  // running downloads end here, while their log lines have somewhere to go
  view.Finish();
  const int code = watch.Result(ended);
  view.Block(watch.Summary(ended));
  engine::Log::RemoveAllSinks();
  return code;
}
