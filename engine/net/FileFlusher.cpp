#include "engine/net/FileFlusher.h"

#include <pthread.h>

#include <filesystem>
#include <set>

#include "engine/io/Files.h"
#include "engine/net/HttpTransfer.h"

namespace engine::net {

FileFlusher::~FileFlusher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FileFlusher::Add(std::shared_ptr<HttpTransfer> transfer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(transfer));
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { Run(); });
      pthread_setname_np(thread_.native_handle(), "vantor-flush");
    }
  }
  wake_.notify_one();
}

// Takes what has queued up as one batch: the writing of every file started, then each one flushed
// (the first flush commits the others' metadata too) and moved, then each folder they went to
// flushed once, then each transfer published.
void FileFlusher::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing is left to finish
    std::deque<std::shared_ptr<HttpTransfer>> batch = std::move(queue_);
    queue_.clear();
    lock.unlock();
    std::set<std::filesystem::path> folders;
    for (auto& transfer : batch) transfer->StartFlush();
    for (auto& transfer : batch) {
      if (transfer->FinishMove()) folders.insert(transfer->MoveTarget().parent_path());
    }
    for (const auto& folder : folders) files::SyncFolder(folder);
    for (auto& transfer : batch) transfer->PublishMoved();
    batch.clear();
    lock.lock();
  }
}

}  // namespace engine::net
