#pragma once
// The boot check of a package's cached files at its check level, run on a worker thread so that no
// frame waits for the disk. A file that fails is deleted, so it counts as missing and downloads
// again; the names of the files that passed come back to the main thread.
#include <cstdint>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "engine/kessa/CheckLevel.h"

namespace kessa {

class CacheCheck {
 public:
  struct Entry {
    std::string cacheName;
    std::filesystem::path path;
    uint64_t size = 0;
    std::string sha256;
  };
  struct Result {
    std::set<std::string> passed;
    std::vector<std::string> removed;  // failed and deleted
  };

  CacheCheck(std::vector<Entry> entries, CheckLevel level);
  ~CacheCheck();
  CacheCheck(const CacheCheck&) = delete;
  CacheCheck& operator=(const CacheCheck&) = delete;

  bool finished() const;
  // Waits for the worker when it is still running.
  Result Take();

  // One file at one level; does not delete anything. A missing file never passes.
  static bool Passes(const Entry& entry, CheckLevel level);
  // The whole check on the calling thread.
  static Result RunNow(std::vector<Entry> entries, CheckLevel level);

 private:
  std::future<Result> work_;
};

}  // namespace kessa
