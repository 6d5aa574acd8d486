#pragma once
// The HTTP clients that package downloads share: four, each with a network thread of its own, so
// that hashing and writing what arrives (SHA-256 costs about as much as receiving on loopback)
// spreads over several cores; a download splits its files and its parallel count over them. Two
// threads cost a fifth of the throughput of large files on loopback; six bought nothing more.
// Made on first use, pumped by the manager's frame update, closed when the manager shuts down.
#include "engine/net/HttpClient.h"

namespace kessa {

class DownloadClients {
 public:
  static constexpr int kCount = 4;

  // Client index (0 to kCount - 1).
  static engine::net::HttpClient& At(int index);
  static void Pump();
  // Ends every client; requests still in flight end as failed.
  static void Close();
};

}  // namespace kessa
