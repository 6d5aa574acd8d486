#pragma once
// Serves the files below one folder over HTTP: GET and HEAD, single Range spans, no listings.
// Every request path is decoded, checked for ".." and resolved through symbolic links; a path that
// would leave the folder is refused with 403, so outside input never escapes it.
#include <filesystem>
#include <memory>
#include <string>

#include "AccessLog.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class StaticServer {
 public:
  explicit StaticServer(std::filesystem::path root);
  ~StaticServer();

  // Binds host:port (0: a free port); answers the bound port, or -1.
  int Bind(const std::string& host, int port);
  // Every answer from now on adds a line to log (which must outlive the server's run).
  void SetAccessLog(AccessLog* log) { accessLog_ = log; }
  // Serves until Stop (from any thread).
  void Run();
  void Stop();

  // The file a request path names below the root; empty when it would escape (*refused set) or
  // names no regular file.
  std::filesystem::path Resolve(const std::string& requestPath, bool* refused) const;

 private:
  void Handle(const httplib::Request& request, httplib::Response& response) const;
  // Fills the response; true when its body streams from a file (that answer logs itself).
  bool Answer(const httplib::Request& request, httplib::Response& response,
              AccessLog::Clock::time_point arrived) const;

  std::filesystem::path root_;
  std::unique_ptr<httplib::Server> server_;
  AccessLog* accessLog_ = nullptr;
};
