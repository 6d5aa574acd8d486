#include "engine/net/FileFlusher.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/net/HttpTransfer.h"

namespace engine::net {
namespace fs = std::filesystem;

namespace {

// What may be unwritten of the files still arriving besides a batch's own, and the bytes the disk
// writes in the time one file's flush costs beyond its data.
constexpr uint64_t kArrivingBytes = 8 << 20;
constexpr uint64_t kPerFileBytes = 64 * 1024;
// Threads that flush the files of a batch one by one, this one included.
constexpr size_t kFlushingThreads = 16;

}  // namespace

FileFlusher::DiskCalls FileFlusher::RealDisk() {
  return {&files::SyncFileSystem, &files::SyncFileData, &files::SyncFolder, &files::DirtyBytes};
}

FileFlusher::FileFlusher(DiskCalls calls) : calls_(std::move(calls)) {}

FileFlusher::~FileFlusher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<FileFlusher> FileFlusher::Shared() {
  static std::mutex mutex;
  static std::weak_ptr<FileFlusher> shared;
  std::lock_guard<std::mutex> lock(mutex);
  auto flusher = shared.lock();
  if (flusher) return flusher;
  flusher = std::make_shared<FileFlusher>();
  shared = flusher;
  return flusher;
}

void FileFlusher::Add(std::shared_ptr<HttpTransfer> transfer) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(transfer));
    ++added_;
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { Run(); });
      pthread_setname_np(thread_.native_handle(), "vantor-flush");
    }
    // A busy flusher takes the queue when its batch is done: no wake-up needed.
    wake = waiting_;
    waiting_ = false;
  }
  if (wake) wake_.notify_one();
}

void FileFlusher::WaitDone() {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t target = added_;
  doneSignal_.wait(lock, [&] { return published_ >= target; });
}

void FileFlusher::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    if (queue_.empty() && !stop_) {
      waiting_ = true;
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      waiting_ = false;
    }
    if (queue_.empty()) return;  // stopping, and nothing is left to finish
    Batch batch = std::move(queue_);
    queue_.clear();
    lock.unlock();
    Flush(batch);
    const size_t count = batch.size();
    batch.clear();
    lock.lock();
    published_ += count;
    doneSignal_.notify_all();
  }
}

// Every file's bytes reach the disk before any of them is moved into place, and each folder they
// went to is flushed once before any transfer is published.
void FileFlusher::Flush(Batch& batch) {
  if (OthersLeftMore(batch) || !SyncFileSystems(batch)) SyncEachFile(batch);
  for (auto& transfer : batch) transfer->MoveFlushed();
  SyncFolders(batch);
  for (auto& transfer : batch) transfer->PublishMoved();
}

// A file system's flush writes what other programs left unwritten too, and waits for it. Each
// file's own flush costs a flush of the disk's cache per file instead, about the time the disk
// takes to write kPerFileBytes; so the file system is flushed while others have left less than
// that per file of the batch (beside what may still be unwritten of the files still arriving).
bool FileFlusher::OthersLeftMore(const Batch& batch) const {
  const std::optional<uint64_t> dirty = calls_.dirtyBytes();
  if (!dirty) return false;
  uint64_t ours = 0;
  for (const auto& transfer : batch) ours += transfer->FileSize();
  const uint64_t others = *dirty - std::min(*dirty, ours);
  return others > kArrivingBytes + kPerFileBytes * batch.size();
}

// One flush of each file system the batch's files are on. False when one could not be flushed or
// reported an earlier failed write-back, which may have been any of its files.
bool FileFlusher::SyncFileSystems(const Batch& batch) {
  std::set<fs::path> folders;
  for (const auto& transfer : batch) {
    if (!transfer->IsCancelled()) folders.insert(transfer->BodyFile().parent_path());
  }
  std::set<dev_t> synced;
  for (const auto& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0;
    if (ok && synced.insert(st.st_dev).second) ok = calls_.syncFileSystem(fd);
    const std::string why = ok ? "" : std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (!ok) {
      Log::Warning("FileFlusher: cannot flush the file system of " + folder.string() + " (" + why +
                   "); flushing each file of the batch instead");
      return false;
    }
  }
  return true;
}

// The files' writing is started first, so one commit of the file system's journal covers them all;
// then several flush at once, since the disk serves flushes that wait together with one.
void FileFlusher::SyncEachFile(const Batch& batch) {
  for (const auto& transfer : batch) transfer->StartFlush();
  std::atomic<size_t> next{0};
  auto flushSome = [&] {
    for (size_t i = next++; i < batch.size(); i = next++) batch[i]->FlushFile(calls_.syncFile);
  };
  std::vector<std::thread> helpers;
  const size_t count = std::min(batch.size(), kFlushingThreads);
  for (size_t i = 1; i < count; ++i) {
    try {
      helpers.emplace_back(flushSome);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the ones there are do the rest
    }
  }
  flushSome();
  for (auto& helper : helpers) helper.join();
}

void FileFlusher::SyncFolders(const Batch& batch) {
  std::set<fs::path> folders;
  for (const auto& transfer : batch) {
    if (transfer->Moved()) folders.insert(transfer->MoveTarget().parent_path());
  }
  for (const auto& folder : folders) {
    if (!calls_.syncFolder(folder)) Log::Warning("FileFlusher: cannot flush the folder " + folder.string());
  }
}

}  // namespace engine::net
