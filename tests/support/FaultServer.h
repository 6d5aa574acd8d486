#pragma once
// A loopback HTTP server for tests of failure paths: serves in-memory files and/or a folder (GET,
// HEAD, single Range spans) on 127.0.0.1 and a free port, with faults injected per path or for
// every path, and a log of the requests it saw. It can be stopped and started again mid-test; its
// destructor stops it, so nothing keeps running after a test ends or fails.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testing_support {

struct Fault {
  int delayMs = 0;           // wait this long before answering
  int status = 0;            // answer this status with a short text body instead of the file
  int64_t truncateAt = -1;   // promise the full length, send this many bytes, close
  int64_t stallAt = -1;      // send this many bytes, then nothing until the server stops
  int64_t corruptAt = -1;    // flip this byte of the file when the answer carries it
  bool reset = false;        // reset the connection instead of answering
  bool ignoreRange = false;  // answer a Range request with 200 and the whole file
  int64_t rangeFrom = -1;    // answer a Range request with 206 from this byte, whatever was asked
  std::string redirectTo;    // answer 302 with this Location
  int gather = 0;            // hold the answer until this many requests are held together; when
                             // they do not come within 5 s, answer 503 (proves parallel clients)
  int trickleMs = -1;        // send the body one byte at a time, this many ms apart
  int times = -1;            // applies to the first N matching requests only; -1 = every one

  // The faults tests use one at a time, ready-made for tables of cases.
  static Fault Status(int status);
  static Fault Reset();
  static Fault Delay(int milliseconds);
  static Fault TruncateAt(int64_t bytes);
  static Fault StallAt(int64_t bytes);
};

struct LoggedRequest {
  std::string method;
  std::string target;  // path with query
  std::string range;   // the Range header, empty when absent
};

class FaultServer {
 public:
  FaultServer();
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  // Starts on the given port (0: a free one); throws std::runtime_error when it cannot bind.
  void Start(int port = 0);
  void Stop();
  // Stops and starts again on the same port.
  void Restart();
  bool IsRunning() const { return server_ != nullptr; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path (which starts with "/").
  std::string Url(std::string_view path = "") const;

  void AddFile(std::string path, std::string bytes);
  // Serves files below root too; in-memory files win.
  void ServeFolder(std::filesystem::path root);

  void SetFault(std::string path, Fault fault);
  void SetGlobalFault(Fault fault);
  void ClearFaults();

  std::vector<LoggedRequest> Requests() const;
  size_t CountRequests(std::string_view path) const;
  void ClearLog();

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);
  bool TakeFault(const std::string& path, Fault& fault);
  bool FindFile(const std::string& path, std::string& bytes) const;
  bool WaitOrStop(int milliseconds);
  bool Gather(int count);
  void CloseConnections();

  mutable std::mutex mutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::map<std::string, std::string> files_;
  std::filesystem::path folder_;
  std::map<std::string, Fault> faults_;
  bool hasGlobalFault_ = false;
  Fault globalFault_;
  std::vector<LoggedRequest> log_;
  int gathered_ = 0;

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace testing_support
