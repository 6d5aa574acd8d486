#pragma once
// The platform's HTTP client: one network thread of its own runs every transfer over libcurl's
// multi interface (reusing connections, no cap on parallel transfers), while requests publish
// their state on the main thread only when Pump runs, once per frame. Tests make clients of their
// own; the game uses Shared().
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/net/FileFlusher.h"

typedef void CURLM;

namespace engine::net {

class HttpRequest;
class HttpTransfer;

class HttpClient {
 public:
  HttpClient();
  // Verified body files go through this flusher instead of the shared one.
  explicit HttpClient(std::shared_ptr<FileFlusher> flusher);
  // Stops the network thread and frees every transfer; requests still running become done with
  // ConnectionError "HTTP client shut down". Files still with the flusher are never moved into place
  // after that, and their flush is not waited for.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  static HttpClient& Shared();

  // Main thread. Send hands the request to the network thread; false when it was sent before.
  bool Send(HttpRequest& request);
  // Publishes progress and finished requests, then runs their completion callbacks.
  void Pump();
  // Sent requests whose end Pump has not yet published.
  size_t ActiveCount() const { return live_.size(); }
  // Blocks until every sent request has ended on the network thread (without publishing
  // anything), or the limit passes. For tests and orderly shutdowns.
  bool WaitUntilIdle(std::chrono::milliseconds limit);

 private:
  friend class HttpRequest;

  void Cancel(const std::shared_ptr<HttpTransfer>& transfer);
  void Wake();
  void Run();
  void TakeCommands(std::vector<std::shared_ptr<HttpTransfer>>& starts,
                    std::vector<std::shared_ptr<HttpTransfer>>& cancels, bool& stop);
  void Start(const std::shared_ptr<HttpTransfer>& transfer);
  void Launch(const std::shared_ptr<HttpTransfer>& transfer);
  void Stop(const std::shared_ptr<HttpTransfer>& transfer, const char* why);
  // A running transfer ended: its slot goes to the next waiting transfer of its set.
  void Ended(HttpTransfer& transfer);
  void CollectFinished();
  int StopStalled();
  void StopAll();

  CURLM* multi_ = nullptr;

  // Main thread.
  std::vector<std::shared_ptr<HttpTransfer>> live_;
  bool pumping_ = false;

  // Commands to the network thread.
  std::mutex commandMutex_;
  std::vector<std::shared_ptr<HttpTransfer>> starts_;
  std::vector<std::shared_ptr<HttpTransfer>> cancels_;
  bool stop_ = false;

  // Network thread.
  std::unordered_map<HttpTransfer*, std::shared_ptr<HttpTransfer>> running_;
  std::unordered_map<HttpTransfer*, std::shared_ptr<HttpTransfer>> waiting_;  // for a slot of their set

  std::shared_ptr<FileFlusher> flusher_;
  std::thread thread_;
};

}  // namespace engine::net
