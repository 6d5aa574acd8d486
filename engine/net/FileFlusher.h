#pragma once
// Flushes verified body files to the disk and moves them into place on a thread of its own, so that
// a network thread never waits for the disk: it hands the transfer over and goes on receiving, and
// the slot of a finished file goes to the next one at once. The transfer is published once its file
// is in place. Destroying the flusher finishes what was handed over first.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace engine::net {

class HttpTransfer;

class FileFlusher {
 public:
  FileFlusher() = default;
  ~FileFlusher();
  FileFlusher(const FileFlusher&) = delete;
  FileFlusher& operator=(const FileFlusher&) = delete;

  void Add(std::shared_ptr<HttpTransfer> transfer);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<HttpTransfer>> queue_;
  bool stop_ = false;
  std::thread thread_;  // started with the first file
};

}  // namespace engine::net
