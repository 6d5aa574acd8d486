#pragma once
// The HTTP clients that package downloads share: a few, each with a network thread of its own, so
// that hashing what arrives (SHA-256 costs about as much as receiving on loopback) spreads over
// several cores instead of holding every transfer to one thread. Made on first use, pumped by the
// manager's frame update, closed when the manager shuts down.
#include "engine/net/HttpClient.h"

namespace kessa {

class DownloadClients {
 public:
  static constexpr int kCount = 4;

  // The client with the fewest requests in flight.
  static engine::net::HttpClient& Pick();
  static void Pump();
  // Ends every client; requests still in flight end as failed.
  static void Close();
};

}  // namespace kessa
