// vantor-serve ROOT [--host 127.0.0.1] [--port N] [--port-file F] [--log F]
// Serves ROOT on a loopback address until SIGINT or SIGTERM. Prints the address it listens on;
// with --port 0 (the default) the system picks a free port, written to --port-file when given;
// --log appends a line per answered request to a file.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "AccessLog.h"
#include "ServeOptions.h"
#include "StaticServer.h"
#include "engine/io/Files.h"
#include "tools/HelpOption.h"

namespace {

constexpr char kUsage[] =
    "usage: vantor-serve ROOT [--host 127.0.0.1] [--port N] [--port-file F] [--log FILE]\n"
    "       vantor-serve --help\n"
    "Serves the files below ROOT over HTTP (GET, HEAD, single Range spans) on a loopback address\n"
    "until SIGINT or SIGTERM. --port 0, the default, takes a free port; --port-file writes the port\n"
    "taken into F. --log appends a line per request to FILE once it is answered: the time it came\n"
    "(UTC), the method, the path, the status and the body bytes sent, as in\n"
    "  2027-01-01T18:03:49.123Z GET /debug/android/1.0.0/PackageManifest_CSharpPackage.version 200 5\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "vantor-serve: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string error;
  auto options = ServeOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) return Fail(error);
  if (!std::filesystem::is_directory(options->root)) return Fail("not a folder: " + options->root.string());

  // Signals are taken by a thread of their own, which stops the server in an orderly way.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::unique_ptr<AccessLog> accessLog;
  if (!options->logFile.empty() && !(accessLog = AccessLog::Open(options->logFile)))
    return Fail("cannot open the log file " + options->logFile.string());

  StaticServer server(options->root);
  server.SetAccessLog(accessLog.get());
  int port = server.Bind(options->host, options->port);
  if (port <= 0) return Fail("cannot listen on " + options->host + ":" + std::to_string(options->port));
  if (!options->portFile.empty() && !engine::files::WriteAtomic(options->portFile, std::to_string(port) + "\n")) {
    return Fail("cannot write the port file " + options->portFile.string());
  }
  std::string host = options->host.find(':') != std::string::npos ? "[" + options->host + "]" : options->host;
  std::printf("vantor-serve: serving %s on http://%s:%d\n", options->root.string().c_str(), host.c_str(), port);
  std::fflush(stdout);

  std::atomic<bool> ended{false};
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // A stop that comes before the accept loop runs is ignored by the server: repeat until it ends.
    while (!ended) {
      server.Stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  server.Run();
  ended = true;
  // Run may also end on its own (a failed accept loop): wake the stopper so it can be joined.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}
