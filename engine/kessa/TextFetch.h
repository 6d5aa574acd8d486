#pragma once
// A small text file from the content server (a version text, a manifest, its digest) fetched into
// memory with a time-out: the main address first, the fallback address when that fails. A body
// larger than the limit is cut off and fails, so a hostile server cannot fill the memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::net {
class HttpRequest;
}

namespace kessa {

class TextFetch {
 public:
  TextFetch(std::vector<std::string> urls, int timeoutSeconds, uint64_t maxBytes);
  ~TextFetch();
  TextFetch(const TextFetch&) = delete;
  TextFetch& operator=(const TextFetch&) = delete;

  // Advances; true once the fetch has ended either way.
  bool Poll();
  bool succeeded() const { return succeeded_; }
  const std::string& body() const { return body_; }
  std::string TakeBody() { return std::move(body_); }
  // The last address's error, with the address.
  const std::string& error() const { return error_; }

 private:
  void Send();

  std::vector<std::string> urls_;
  size_t next_ = 0;
  int timeoutSeconds_;
  uint64_t maxBytes_;
  std::unique_ptr<engine::net::HttpRequest> request_;
  bool ended_ = false;
  bool succeeded_ = false;
  std::string body_;
  std::string error_;
};

}  // namespace kessa
