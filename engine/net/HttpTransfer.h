#pragma once
// The network side of one HTTP request: the libcurl easy handle, its file or memory sink and the
// running digest. It lives on the client's network thread while it runs; the owning request reads
// only its progress counters and, once it has finished, takes its outcome. Cancel() may be called
// from the main thread at any time and guarantees that, once it returns, no byte is written, no file
// is created and nothing is moved. It never waits for hashing or for a flush: the sink lock is held
// only around the single calls that change the disk.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "engine/net/HttpTypes.h"
#include "engine/net/StreamDigest.h"

typedef void CURL;
struct curl_slist;

namespace engine::net {

class HttpRequest;

class HttpTransfer {
 public:
  explicit HttpTransfer(HttpRequestSettings settings);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Network thread. Begin opens the sink and makes the easy handle; on failure it has finished
  // already and returns null. End takes the handle back after the multi handle is done with it.
  CURL* Begin();
  // Ends the transfer and publishes its outcome; or, when its verified body file is still to be
  // flushed and moved into place, answers true and leaves that to a FileFlusher: it flushes the file
  // (its whole file system, or FlushFile), then MoveFlushed, then flushes the target's folder, then
  // PublishMoved.
  bool End(int curlCode);
  // Any thread, for a transfer whose End answered true. StartFlush starts writing the body file's
  // data to the disk, so that the flushes of a batch of files overlap; FlushFile flushes it with
  // sync (fdatasync, say) and fails the transfer when that fails.
  void StartFlush();
  void FlushFile(const std::function<bool(int fd)>& sync);
  // Moves the flushed file into place; Moved tells whether it got there.
  void MoveFlushed();
  bool Moved() const { return pending_.fileCheck == BodyFileCheck::Moved; }
  uint64_t FileSize() const { return pending_.fileSize; }
  void PublishMoved();
  const std::filesystem::path& BodyFile() const { return settings_.bodyFile; }
  const std::filesystem::path& MoveTarget() const { return settings_.move.target; }
  void EndAborted(std::string_view why);
  CURL* Handle() const { return easy_; }
  // True when a stall time-out is set and no byte (header or body) has come for that long.
  bool Stalled(std::chrono::steady_clock::time_point now) const;
  bool WatchesStalls() const { return settings_.stallSeconds > 0; }
  const std::shared_ptr<HttpSlots>& Slots() const { return settings_.slots; }
  int StallSeconds() const { return settings_.stallSeconds; }

  // Any thread.
  void Cancel();
  bool IsCancelled() const { return cancelled_.load(); }
  bool IsFinished() const { return finished_.load(); }
  bool WaitFinished(std::chrono::steady_clock::time_point deadline);
  void WaitFinished();
  uint64_t Received() const { return received_.load(); }
  int64_t Expected() const { return expected_.load(); }
  long Code() const { return code_.load(); }

  // Main thread, once finished: the outcome, handed over once.
  HttpOutcome TakeOutcome();

  // The request this transfer reports to; cleared when the request goes away or stops caring.
  // Main thread only.
  HttpRequest* owner = nullptr;

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);

  bool OpenFile();
  void Configure();
  size_t TakeBody(const char* data, size_t size);
  void ReadAnswerInfo();
  bool PrepareSink();
  bool ContinueFile();
  bool KeptFileIsWhole();
  bool RestartFile();
  size_t RefuseOverlong();
  bool HashKeptBytes(uint64_t count);
  bool WriteFile(const char* data, size_t size);
  void StartWriteback(bool ended);
  bool CloseFile();
  bool Verified(const HttpOutcome& outcome) const;
  bool FlushAsked(const HttpOutcome& outcome) const;
  void MoveVerified(HttpOutcome& outcome);
  HttpOutcome Classify(int curlCode);
  void Publish(HttpOutcome outcome);

  HttpRequestSettings settings_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  char errorBuffer_[256] = {};

  // Sink state, network thread. sinkMutex_ orders Cancel against each change to the disk.
  std::mutex sinkMutex_;
  int fd_ = -1;
  uint64_t kept_ = 0;  // bytes in the file before this request, when resuming
  uint64_t fileSize_ = 0;  // of the body file when it was closed
  bool prepared_ = false;
  bool discard_ = false;
  std::string sinkError_;
  std::string body_;
  StreamDigest digest_;
  HttpHeaders headers_;
  uint64_t resumed_ = 0;
  uint64_t written_ = 0;        // offset the next body byte goes to
  uint64_t writebackFrom_ = 0;  // first byte not yet handed to the disk
  bool keptWhole_ = false;  // a resume answered 416 for exactly the kept size: nothing was missing
  std::chrono::steady_clock::time_point lastActivity_;

  std::atomic<bool> cancelled_{false};
  std::atomic<uint64_t> received_{0};
  std::atomic<int64_t> expected_{-1};
  std::atomic<long> code_{0};

  std::mutex doneMutex_;
  std::condition_variable doneSignal_;
  std::atomic<bool> finished_{false};
  HttpOutcome outcome_;
  HttpOutcome pending_;  // between End and FinishMove
};

}  // namespace engine::net
