#pragma once
// A real content server for integration tests: the system's nginx binary as a child process,
// serving a folder on 127.0.0.1 and a free port, with its configuration, logs and temporary folders
// in a fresh folder of its own. Runs in the foreground without a master process, so it works as
// root and without a service manager; it dies with the test process and is stopped by the destructor.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace testing_support {

class NginxServer {
 public:
  static constexpr const char* kBinary = "/usr/sbin/nginx";
  static bool Available();

  // Https serves with a fresh self-signed certificate for 127.0.0.1 (made by the openssl tool),
  // which no client may trust.
  enum class Scheme { Http, Https };

  // Starts serving root and waits until it answers; throws std::runtime_error (with nginx's error
  // log) when it cannot.
  explicit NginxServer(std::filesystem::path root, Scheme scheme = Scheme::Http);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  void Stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (or https) followed by path (which starts with "/").
  std::string Url(std::string_view path = "") const;
  // Access log lines: "<connection number> <method> <uri> <status> <body bytes> \"<Range header>\"".
  std::vector<std::string> AccessLog() const;
  // nginx logs a request just after answering it: waits (bounded) until the log has this many lines.
  std::vector<std::string> AccessLog(size_t atLeast, std::chrono::milliseconds limit = std::chrono::seconds(2)) const;
  std::string ErrorLog() const;
  // The server's own folder: configuration, logs, temporary files.
  const std::filesystem::path& folder() const { return dir_.path(); }

 private:
  bool TryStart(int port);
  void WriteConfig(int port) const;
  void MakeCertificate();

  std::filesystem::path root_;
  Scheme scheme_;
  TempDir dir_;
  ChildProcess process_;
  int port_ = 0;
};

}  // namespace testing_support
