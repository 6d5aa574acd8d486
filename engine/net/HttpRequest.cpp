/*
 * Holds the main thread's side of one request. Setters fill the settings until Send passes them to
 * a client, which makes a transfer from them and links it with the request through transfer_ and
 * the transfer's owner. State comes back by two paths: progress copied while the transfer runs,
 * then one final outcome from Pump, WaitBlocking, Abort or the client's shutdown. Whoever ends a
 * request early cancels the transfer and clears its owner, so that Pump drops it.
 */
#include "engine/net/HttpRequest.h"

#include <atomic>

#include "engine/io/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpTransfer.h"

namespace engine::net {
namespace {

// How long WaitBlocking waits beyond a request's own time-out before it gives up on the network
// thread, so a blocked caller is bounded even if the transfer never reports back.
constexpr auto kBlockingGrace = std::chrono::seconds(1);

// Grows only where done_ turns true, in Complete and Finish, so each request counts once.
std::atomic<uint64_t> gReceivedBytesOfAllRequests{0};

// Folds only A to Z, whatever the locale; other bytes must match exactly.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

HttpRequest::HttpRequest(HttpMethod method, std::string url) {
  settings_.method = method;
  settings_.url = std::move(url);
}

std::unique_ptr<HttpRequest> HttpRequest::Get(std::string url) {
  return std::make_unique<HttpRequest>(HttpMethod::Get, std::move(url));
}

std::unique_ptr<HttpRequest> HttpRequest::Head(std::string url) {
  return std::make_unique<HttpRequest>(HttpMethod::Head, std::move(url));
}

uint64_t HttpRequest::ReceivedBytesOfAllRequests() { return gReceivedBytesOfAllRequests; }

// The owner is cleared here as well because Abort returns early for a finished request, whose
// transfer may still be listed in the client until the next Pump.
HttpRequest::~HttpRequest() {
  if (transfer_) transfer_->owner = nullptr;
  Abort();
}

bool HttpRequest::Editable() const {
  if (!sent_) return true;
  Log::Warning("HttpRequest: settings changed after sending are ignored: " + LogSafe(settings_.url));
  return false;
}

HttpRequest& HttpRequest::SetTimeout(int seconds) {
  if (Editable()) settings_.timeoutSeconds = seconds > 0 ? seconds : 0;
  return *this;
}

HttpRequest& HttpRequest::SetStallTimeout(int seconds) {
  if (Editable()) settings_.stallSeconds = seconds > 0 ? seconds : 0;
  return *this;
}

// Both values must be positive: (1000, 0) stores 0 and 0, which leaves the check off.
HttpRequest& HttpRequest::SetMinimumSpeed(long bytesPerSecond, int seconds) {
  if (!Editable()) return *this;
  const bool on = bytesPerSecond > 0 && seconds > 0;
  settings_.minBytesPerSecond = on ? bytesPerSecond : 0;
  settings_.minSpeedSeconds = on ? seconds : 0;
  return *this;
}

HttpRequest& HttpRequest::SetHeader(std::string name, std::string value) {
  if (Editable()) settings_.headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

// The three body file setters write the same fields, so the last one called decides both path and
// mode.
HttpRequest& HttpRequest::SetBodyFile(std::filesystem::path path) {
  if (!Editable()) return *this;
  settings_.bodyFile = std::move(path);
  settings_.resume = false;
  settings_.createNew = false;
  return *this;
}

HttpRequest& HttpRequest::SetBodyFileNew(std::filesystem::path path) {
  if (!Editable()) return *this;
  settings_.bodyFile = std::move(path);
  settings_.resume = false;
  settings_.createNew = true;
  return *this;
}

HttpRequest& HttpRequest::SetBodyFileResume(std::filesystem::path path) {
  if (!Editable()) return *this;
  settings_.bodyFile = std::move(path);
  settings_.resume = true;
  settings_.createNew = false;
  return *this;
}

HttpRequest& HttpRequest::SetDigests(unsigned kinds) {
  if (!Editable()) return *this;
  settings_.digests = kinds & (DigestSha256 | DigestMd5);
  // A move compares the SHA-256, so SetDigests(DigestMd5) after SetMoveWhenVerified still computes
  // both.
  if (!settings_.move.target.empty()) settings_.digests |= DigestSha256;
  return *this;
}

// The digest is compared as exact text with a lower-case one, so sha256 must be lower-case too.
HttpRequest& HttpRequest::SetMoveWhenVerified(std::filesystem::path target, uint64_t size, std::string sha256) {
  if (!Editable()) return *this;
  settings_.move = {std::move(target), size, std::move(sha256)};
  settings_.digests |= DigestSha256;
  return *this;
}

HttpRequest& HttpRequest::SetFlushBodyFile() {
  if (Editable()) settings_.flushBody = true;
  return *this;
}

HttpRequest& HttpRequest::SetSlots(std::shared_ptr<HttpSlots> slots) {
  if (Editable()) settings_.slots = std::move(slots);
  return *this;
}

HttpRequest& HttpRequest::SetMemoryLimit(uint64_t bytes) {
  if (Editable()) settings_.memoryLimit = bytes;
  return *this;
}

// Not bound by Editable: a callback may still be set after sending, until Pump has run the
// completion.
HttpRequest& HttpRequest::OnComplete(Completion completion) {
  completion_ = std::move(completion);
  return *this;
}

bool HttpRequest::Send() { return Send(HttpClient::Shared()); }

bool HttpRequest::Send(HttpClient& client) { return client.Send(*this); }

void HttpRequest::Abort() {
  if (!sent_ || done_) return;
  if (transfer_) {
    // Cancel takes the lock that file writes hold, so it waits for a write in progress and later
    // ones see the flag.
    transfer_->Cancel();
    transfer_->owner = nullptr;
    if (client_) client_->Cancel(transfer_);
  }
  Finish(HttpResult::ConnectionError, "request aborted");
}

bool HttpRequest::WaitBlocking() {
  if (done_) return true;
  if (!sent_ || !transfer_) return false;
  if (settings_.timeoutSeconds > 0) {
    // Counted from Send, so time spent waiting for a slot is included: with a time-out of 30 s, a
    // call made 10 s after sending blocks for at most 21 s.
    auto deadline = sentAt_ + std::chrono::seconds(settings_.timeoutSeconds) + kBlockingGrace;
    if (!transfer_->WaitFinished(deadline)) {
      transfer_->Cancel();
      // As in Abort, Pump then skips this transfer and no completion callback runs.
      transfer_->owner = nullptr;
      if (client_) client_->Cancel(transfer_);
      Finish(HttpResult::ConnectionError,
             "no answer within the time-out of " + std::to_string(settings_.timeoutSeconds) + " s");
      return true;
    }
  } else {
    transfer_->WaitFinished();
  }
  // The client's next Pump runs the completion callback; the transfer stays listed there for it.
  Complete(transfer_->TakeOutcome());
  return true;
}

// With repeated headers the first one wins; an empty value looks the same as an absent header.
std::string HttpRequest::ResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : outcome_.headers) {
    if (SameNoCase(key, name)) return value;
  }
  return {};
}

void HttpRequest::TakeProgress(const HttpTransfer& transfer) {
  outcome_.received = transfer.Received();
  outcome_.expected = transfer.Expected();
  outcome_.code = transfer.Code();
}

void HttpRequest::Complete(HttpOutcome outcome) {
  outcome_ = std::move(outcome);
  // The guard matters because the counter must not grow again for a request already done.
  if (!done_) gReceivedBytesOfAllRequests += outcome_.received;
  done_ = true;
}

void HttpRequest::Finish(HttpResult result, std::string error) {
  // Taken before counting, so a request stopped after 5 of 20 MB adds those 5 MB to the total.
  if (transfer_) TakeProgress(*transfer_);
  outcome_.result = result;
  outcome_.error = std::move(error);
  outcome_.body.clear();
  outcome_.sha256.clear();
  outcome_.md5.clear();
  outcome_.resumed = 0;
  outcome_.fileCheck = BodyFileCheck::NotAsked;
  if (!done_) gReceivedBytesOfAllRequests += outcome_.received;
  done_ = true;
}

// Called while the client is being destroyed, so client_ goes first: a later Abort or destructor
// must not reach it. No cancel command is queued, as the network thread ends what is left when it
// stops.
void HttpRequest::Detach() {
  client_ = nullptr;
  if (transfer_) transfer_->owner = nullptr;
  if (done_) return;
  if (transfer_) transfer_->Cancel();
  Finish(HttpResult::ConnectionError, "HTTP client shut down");
}

void HttpRequest::RunCompletion() {
  if (!completion_) return;
  // Moved to a local so the function outlives the request if the callback destroys it, and cannot
  // run twice.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  completion(*this);  // may destroy this request: nothing touches it afterwards
}

}  // namespace engine::net
