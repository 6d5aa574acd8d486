// The client's two sides. The main thread sends requests (queued as start commands), aborts them
// (cancel commands) and, in Pump, copies each transfer's progress and final outcome into its
// request. The network thread loops: take commands, add or remove easy handles, let the multi
// handle work, hand finished transfers their outcome, then sleep in curl_multi_poll until a socket
// is ready, a timer of libcurl's is due or the main thread wakes it.
#include "engine/net/HttpClient.h"

#include <curl/curl.h>
#include <pthread.h>

#include "engine/io/Log.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpSlots.h"
#include "engine/net/HttpTransfer.h"
#include "engine/player/Player.h"

namespace engine::net {
namespace {

constexpr int kPollMilliseconds = 1000;
constexpr int kStallPollMilliseconds = 100;  // while some transfer watches for stalls
// Idle connections kept for reuse; the downloaders run about 30 at a time.
constexpr long kCachedConnections = 64;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpClient::HttpClient() : HttpClient(FileFlusher::Shared()) {}

HttpClient::HttpClient(std::shared_ptr<FileFlusher> flusher) : flusher_(std::move(flusher)) {
  InitCurlOnce();
  multi_ = curl_multi_init();
  if (!multi_) {
    Log::Error("HttpClient: cannot create the transfer set; every request will fail");
    return;
  }
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kCachedConnections);
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 0L);   // no cap: callers limit themselves
  curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, 0L);
  thread_ = std::thread([this] { Run(); });
  pthread_setname_np(thread_.native_handle(), "vantor-http");
}

HttpClient::~HttpClient() {
  for (auto& transfer : live_) {
    if (transfer->owner) transfer->owner->Detach();
  }
  live_.clear();
  if (!multi_) return;
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    stop_ = true;
  }
  Wake();
  if (thread_.joinable()) thread_.join();
  curl_multi_cleanup(multi_);
}

HttpClient& HttpClient::Shared() {
  static HttpClient client;
  // The game's requests are published by the frame loop's network pump, once per frame.
  static const int pump = Player::AddPump([] { client.Pump(); });
  (void)pump;
  return client;
}

bool HttpClient::Send(HttpRequest& request) {
  if (request.sent_) {
    Log::Warning("HttpClient: a request is sent only once: " + LogSafe(request.Url()));
    return false;
  }
  request.sent_ = true;
  request.sentAt_ = std::chrono::steady_clock::now();
  if (!multi_) {
    request.Finish(HttpResult::ConnectionError, "HTTP client unavailable");
    return true;
  }
  auto transfer = std::make_shared<HttpTransfer>(request.settings_);
  transfer->owner = &request;
  request.transfer_ = transfer;
  request.client_ = this;
  live_.push_back(transfer);
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    starts_.push_back(std::move(transfer));
  }
  Wake();
  return true;
}

void HttpClient::Pump() {
  if (pumping_) return;
  pumping_ = true;
  std::vector<std::shared_ptr<HttpTransfer>> keep;
  std::vector<std::shared_ptr<HttpTransfer>> ended;
  keep.reserve(live_.size());
  for (auto& transfer : live_) {
    HttpRequest* request = transfer->owner;
    if (!request) continue;
    if (!transfer->IsFinished()) {
      request->TakeProgress(*transfer);
      keep.push_back(std::move(transfer));
      continue;
    }
    if (!request->done_) request->Complete(transfer->TakeOutcome());
    ended.push_back(std::move(transfer));
  }
  live_ = std::move(keep);
  // Callbacks may send, abort or destroy requests (this one included); a destroyed request has
  // cleared its transfer's owner and is skipped.
  for (auto& transfer : ended) {
    if (transfer->owner) transfer->owner->RunCompletion();
  }
  pumping_ = false;
}

bool HttpClient::WaitUntilIdle(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (auto& transfer : live_) {
    if (!transfer->WaitFinished(deadline)) return false;
  }
  return true;
}

void HttpClient::Cancel(const std::shared_ptr<HttpTransfer>& transfer) {
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    cancels_.push_back(transfer);
  }
  Wake();
}

void HttpClient::Wake() {
  if (multi_) curl_multi_wakeup(multi_);
}

void HttpClient::Run() {
  std::vector<std::shared_ptr<HttpTransfer>> starts;
  std::vector<std::shared_ptr<HttpTransfer>> cancels;
  bool stop = false;
  while (true) {
    TakeCommands(starts, cancels, stop);
    if (stop) break;
    for (auto& transfer : starts) Start(transfer);
    for (auto& transfer : cancels) Stop(transfer, "request aborted");
    starts.clear();
    cancels.clear();
    int running = 0;
    curl_multi_perform(multi_, &running);
    CollectFinished();
    int watched = StopStalled();
    curl_multi_poll(multi_, nullptr, 0, watched > 0 ? kStallPollMilliseconds : kPollMilliseconds, nullptr);
  }
  for (auto& transfer : starts) transfer->EndAborted("HTTP client shut down");
  StopAll();
}

void HttpClient::TakeCommands(std::vector<std::shared_ptr<HttpTransfer>>& starts,
                              std::vector<std::shared_ptr<HttpTransfer>>& cancels, bool& stop) {
  std::lock_guard<std::mutex> lock(commandMutex_);
  starts.swap(starts_);
  cancels.swap(cancels_);
  stop = stop_;
}

void HttpClient::Start(const std::shared_ptr<HttpTransfer>& transfer) {
  HttpSlots* slots = transfer->Slots().get();
  if (slots && slots->running_ >= slots->limit_) {
    slots->waiting_.push_back(transfer.get());
    waiting_[transfer.get()] = transfer;
    return;
  }
  Launch(transfer);
}

void HttpClient::Launch(const std::shared_ptr<HttpTransfer>& transfer) {
  CURL* easy = transfer->Begin();
  if (!easy) return;
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    transfer->EndAborted("cannot start the transfer");
    return;
  }
  running_[transfer.get()] = transfer;
  if (HttpSlots* slots = transfer->Slots().get()) ++slots->running_;
}

void HttpClient::Ended(HttpTransfer& transfer) {
  HttpSlots* slots = transfer.Slots().get();
  if (!slots) return;
  --slots->running_;
  while (slots->running_ < slots->limit_ && !slots->waiting_.empty()) {
    HttpTransfer* next = slots->waiting_.front();
    slots->waiting_.pop_front();
    auto it = waiting_.find(next);
    if (it == waiting_.end() || it->second->Slots().get() != slots) continue;  // stopped while it waited
    auto keep = std::move(it->second);
    waiting_.erase(it);
    Launch(keep);
  }
}

void HttpClient::Stop(const std::shared_ptr<HttpTransfer>& transfer, const char* why) {
  if (auto waiting = waiting_.find(transfer.get()); waiting != waiting_.end()) {
    waiting_.erase(waiting);  // its place in the set's queue is skipped when reached
    transfer->EndAborted(why);
    return;
  }
  auto it = running_.find(transfer.get());
  if (it == running_.end()) return;  // ended already, or refused to start
  auto keep = std::move(it->second);
  running_.erase(it);
  curl_multi_remove_handle(multi_, keep->Handle());
  keep->EndAborted(why);
  Ended(*keep);
}

void HttpClient::CollectFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    CURLcode code = message->data.result;
    HttpTransfer* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    curl_multi_remove_handle(multi_, easy);  // invalidates message
    auto it = running_.find(raw);
    if (it == running_.end()) continue;
    auto transfer = std::move(it->second);
    running_.erase(it);
    if (transfer->End(code)) flusher_->Add(transfer);
    Ended(*transfer);
  }
}

// Ends the transfers that have gone silent for their stall time; answers how many still watch.
int HttpClient::StopStalled() {
  auto now = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<HttpTransfer>> stalled;
  int watched = 0;
  for (auto& [raw, transfer] : running_) {
    if (!transfer->WatchesStalls()) continue;
    if (transfer->Stalled(now)) {
      stalled.push_back(transfer);
    } else {
      ++watched;
    }
  }
  for (auto& transfer : stalled) {
    std::string why = "stalled: no data for " + std::to_string(transfer->StallSeconds()) + " s";
    Stop(transfer, why.c_str());
  }
  return watched;
}

void HttpClient::StopAll() {
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    for (auto& transfer : starts_) transfer->EndAborted("HTTP client shut down");
    starts_.clear();
    cancels_.clear();
  }
  for (auto& [raw, transfer] : running_) {
    curl_multi_remove_handle(multi_, transfer->Handle());
    transfer->EndAborted("HTTP client shut down");
  }
  running_.clear();
  for (auto& [raw, transfer] : waiting_) transfer->EndAborted("HTTP client shut down");
  waiting_.clear();
}

}  // namespace engine::net
