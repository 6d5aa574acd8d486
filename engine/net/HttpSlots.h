#pragma once
// A cap on how many transfers of a set run at once on one client. Requests sent with it wait on the
// network side when every slot is taken, and the network thread starts the next one the moment a
// running one ends, so a batch of small files keeps every slot busy however long a frame lasts. The
// requests of one set are sent on one client.
#include <deque>

namespace engine::net {

class HttpTransfer;

class HttpSlots {
 public:
  explicit HttpSlots(int limit) : limit_(limit > 0 ? limit : 1) {}
  HttpSlots(const HttpSlots&) = delete;
  HttpSlots& operator=(const HttpSlots&) = delete;

  int limit() const { return limit_; }

 private:
  friend class HttpClient;

  // Network thread only.
  int limit_;
  int running_ = 0;
  std::deque<HttpTransfer*> waiting_;  // in sending order; the client owns them
};

}  // namespace engine::net
