#pragma once
// The HTTP clients that bundle downloads share: four, each with a network thread of its own, so
// the MD5 of what arrives is computed on several cores instead of one. Made on first use and
// published by the frame loop's network pump like the shared client.
#include "engine/net/HttpClient.h"

namespace Vantor {

class AssetBundleHttpClients {
 public:
  static constexpr int kCount = 4;

  // The client of the next request, in turn.
  static engine::net::HttpClient& Next();
  // Publishes every client's progress now (for the blocking loads, which wait between frames).
  static void Pump();
};

}  // namespace Vantor
