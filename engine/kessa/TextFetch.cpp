/*
 * Asks a list of addresses one at a time and keeps the first body that arrives whole. The
 * constructor sends the first request; Poll judges the current one and, on failure, lets Send
 * start the next or end the fetch. error_ may still hold an earlier address's failure after a
 * success, so succeeded() decides.
 */
#include "engine/kessa/TextFetch.h"

#include <fmt/format.h>

#include "engine/net/HttpRequest.h"

namespace kessa {

TextFetch::TextFetch(std::vector<std::string> urls, int timeoutSeconds, uint64_t maxBytes)
    : urls_(std::move(urls)), timeoutSeconds_(timeoutSeconds), maxBytes_(maxBytes) {
  // Asking the same address again as its own fallback would only repeat the failed request.
  if (urls_.size() == 2 && urls_[0] == urls_[1]) urls_.pop_back();
  Send();
}

TextFetch::~TextFetch() = default;

void TextFetch::Send() {
  if (next_ >= urls_.size()) {
    ended_ = true;
    if (error_.empty()) error_ = "no address to ask";
    return;
  }
  request_ = engine::net::HttpRequest::Get(urls_[next_++]);
  // The network thread ends the transfer as soon as the body outgrows the limit.
  request_->SetTimeout(timeoutSeconds_).SetMemoryLimit(maxBytes_);
  request_->Send();
}

bool TextFetch::Poll() {
  if (ended_) return true;
  engine::net::HttpRequest& request = *request_;
  // Tested before IsDone, so a finished but oversized answer is not taken. The > 0 test keeps a
  // negative length from turning huge in the cast.
  const bool tooLarge = request.ReceivedBytes() > maxBytes_ ||
                        (request.ExpectedBytes() > 0 && static_cast<uint64_t>(request.ExpectedBytes()) > maxBytes_);
  if (tooLarge) {
    request.Abort();
    error_ = fmt::format("{}: the answer is larger than {} bytes", request.Url(), maxBytes_);
  } else if (!request.IsDone()) {
    return false;
  } else if (request.Result() == engine::net::HttpResult::Success) {
    succeeded_ = true;
    ended_ = true;
    body_ = request.Body();
    return true;
  } else {
    error_ = fmt::format("{}: {} ({})", request.Url(), request.Error(), engine::net::HttpResultName(request.Result()));
  }
  Send();
  // True only when Send found no address left.
  return ended_;
}

}  // namespace kessa
