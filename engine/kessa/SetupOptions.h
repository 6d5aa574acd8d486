#pragma once
// What a package is set up with in host play mode: the shipped-file query, the remote address
// provider, the size from which downloads resume, the boot check level of the cache (0 low, 1
// middle, 2 high; any other number counts as high), whether cached files keep their extension, and
// the least average speed a download must keep over a span (below it the attempt times out).
#include <cstdint>
#include <memory>

#include "engine/kessa/RemoteAddressProvider.h"
#include "engine/kessa/ShippedFileQuery.h"

namespace kessa {

struct SetupOptions {
  std::shared_ptr<ShippedFileQuery> shippedFiles;
  std::shared_ptr<RemoteAddressProvider> remote;
  uint64_t resumeThreshold = uint64_t{1} << 20;  // files of at least this many bytes resume
  int checkLevel = 1;
  bool keepExtension = false;
  long minBytesPerSecond = 1024;
  int minSpeedSeconds = 30;  // 0: no minimum
};

}  // namespace kessa
