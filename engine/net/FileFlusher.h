#pragma once
// Flushes verified body files to the disk and moves them into place on a thread of its own, so that
// a network thread never waits for the disk: it hands the transfer over and goes on receiving, and
// the slot of a finished file goes to the next one at once. The transfer is published once its file
// is in place and its folder flushed. One flusher serves every client (Shared), so what finishes
// while a flush runs gathers into one large batch: the whole file system is flushed once for it,
// unless other programs have more left to write on it than the batch brought (their writing would
// be waited for too), and each file on its own then or when that fails. Destroying the flusher
// finishes what was handed over first.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace engine::net {

class HttpTransfer;

class FileFlusher {
 public:
  // The calls that reach the disk (true on success; called from several threads at once), and how
  // many written bytes wait for the disk system-wide (nullopt: unknown).
  struct DiskCalls {
    std::function<bool(int fd)> syncFileSystem;  // every dirty byte of the file system of an open folder
    std::function<bool(int fd)> syncFile;        // one open file's bytes
    std::function<bool(const std::filesystem::path&)> syncFolder;  // a folder's entries
    std::function<std::optional<uint64_t>()> dirtyBytes;
  };
  static DiskCalls RealDisk();

  explicit FileFlusher(DiskCalls calls = RealDisk());
  ~FileFlusher();
  FileFlusher(const FileFlusher&) = delete;
  FileFlusher& operator=(const FileFlusher&) = delete;

  // The flusher of every client that was not given one; it lives while some client holds it.
  static std::shared_ptr<FileFlusher> Shared();

  void Add(std::shared_ptr<HttpTransfer> transfer);
  // Blocks until every transfer added before the call has been published.
  void WaitDone();

 private:
  using Batch = std::vector<std::shared_ptr<HttpTransfer>>;

  void Run();
  void Flush(Batch& batch);
  bool OthersLeftMore(const Batch& batch) const;
  bool SyncFileSystems(const Batch& batch);
  void SyncEachFile(const Batch& batch);
  void SyncFolders(const Batch& batch);

  DiskCalls calls_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable doneSignal_;
  Batch queue_;
  uint64_t added_ = 0;
  uint64_t published_ = 0;
  bool waiting_ = false;  // the thread sleeps until woken
  bool stop_ = false;
  std::thread thread_;  // started with the first file
};

}  // namespace engine::net
