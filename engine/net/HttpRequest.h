#pragma once
// One HTTP GET or HEAD, sent through an HttpClient. Its visible state (done, result, bytes, body,
// digests) changes only on the main thread: in HttpClient::Pump, in WaitBlocking and in Abort,
// while the transfer itself runs on the client's network thread. It is a wait object, so a routine
// can await it; destroying a running request aborts it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/HttpTypes.h"
#include "engine/net/StreamDigest.h"
#include "engine/routine/WaitObject.h"

namespace engine::net {

class HttpClient;
class HttpTransfer;

class HttpRequest : public WaitObject {
 public:
  using Completion = std::function<void(HttpRequest&)>;

  HttpRequest(HttpMethod method, std::string url);
  static std::unique_ptr<HttpRequest> Get(std::string url);
  static std::unique_ptr<HttpRequest> Head(std::string url);
  // Body bytes that every request of the process has received, each counted once it ends (an
  // aborted one with what had arrived): all that the process fetched over HTTP.
  static uint64_t ReceivedBytesOfAllRequests();
  ~HttpRequest() override;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Settings, taken when the request is sent.
  HttpRequest& SetTimeout(int seconds);       // the whole request; 0 = none
  HttpRequest& SetStallTimeout(int seconds);  // fail when no byte arrives for this long; 0 = none
  // Fail as timed out when fewer than bytesPerSecond arrive on average over any span of seconds
  // (a trickle would hold the transfer for ever); 0 = no minimum.
  HttpRequest& SetMinimumSpeed(long bytesPerSecond, int seconds);
  HttpRequest& SetHeader(std::string name, std::string value);
  // The body goes to this file (created or truncated) instead of memory.
  HttpRequest& SetBodyFile(std::filesystem::path path);
  // The same into a file that must not exist yet: created exclusively, so nothing planted at that
  // name (a link included) is ever written through.
  HttpRequest& SetBodyFileNew(std::filesystem::path path);
  // Resumes this file: its N bytes are kept and "Range: bytes=N-" asks for the rest. A 206 appends
  // (and the digests cover the kept bytes too); any other success restarts the file from zero; a
  // 416 that names exactly the kept size means the file was whole already (success, 0 received).
  // Body files are never opened through a link.
  HttpRequest& SetBodyFileResume(std::filesystem::path path);
  HttpRequest& SetDigests(unsigned kinds);
  // Once the body file has arrived whole with this size and SHA-256, it is flushed to the disk and
  // moved to target (replacing it), and target's folder flushed, before the request ends, off the
  // main thread; FileCheck() tells what happened. Asks for the SHA-256 digest.
  HttpRequest& SetMoveWhenVerified(std::filesystem::path target, uint64_t size, std::string sha256);
  // Once the body file has arrived whole, it is flushed to the disk before the request ends, off
  // the main thread, so the caller can move it into place without a short file ever under the
  // target's name; a failed flush ends the request with DataProcessingError.
  HttpRequest& SetFlushBodyFile();
  // Waits for a free slot of this set on the network side before it starts (see HttpSlots).
  HttpRequest& SetSlots(std::shared_ptr<HttpSlots> slots);
  // Most bytes a body kept in memory may have (64 MiB unless set); a larger answer fails with
  // DataProcessingError instead of exhausting memory. File bodies have no such limit.
  HttpRequest& SetMemoryLimit(uint64_t bytes);  // DigestSha256 | DigestMd5, computed as bytes arrive
  // Runs on the main thread inside HttpClient::Pump once the request is done (also after
  // WaitBlocking); never for an aborted or destroyed request.
  HttpRequest& OnComplete(Completion completion);

  // Sends on HttpClient::Shared() or on the given client; false when already sent.
  bool Send();
  bool Send(HttpClient& client);
  // Stops the transfer: done at once with ConnectionError "request aborted"; nothing is written to
  // the body file after this returns.
  void Abort();
  // Blocks until the transfer ends (bounded by its time-out, plus a second of grace, when it has
  // one) and makes its final state visible at once. False when the request was never sent.
  bool WaitBlocking();

  bool keepWaiting() override { return !done_; }

  bool IsSent() const { return sent_; }
  bool IsDone() const { return done_; }
  HttpResult Result() const { return outcome_.result; }
  const std::string& Error() const { return outcome_.error; }
  const std::string& Url() const { return settings_.url; }
  HttpMethod Method() const { return settings_.method; }
  long ResponseCode() const { return outcome_.code; }
  // Body bytes of this answer received so far, and its Content-Length (-1 while unknown).
  uint64_t ReceivedBytes() const { return outcome_.received; }
  int64_t ExpectedBytes() const { return outcome_.expected; }
  // Bytes of the body file kept from before when a resume was answered with 206; else 0.
  uint64_t ResumedBytes() const { return outcome_.resumed; }
  // The body, when it was kept in memory and the request succeeded.
  const std::string& Body() const { return outcome_.body; }
  // Lower-case hexadecimal digests of the whole body (or file), after success when asked for.
  const std::string& Sha256() const { return outcome_.sha256; }
  const std::string& Md5() const { return outcome_.md5; }
  BodyFileCheck FileCheck() const { return outcome_.fileCheck; }
  // Size of the body file when the transfer ended (after success).
  uint64_t FileSize() const { return outcome_.fileSize; }
  // A header of the final answer (name in any case); empty when absent.
  std::string ResponseHeader(std::string_view name) const;
  const HttpHeaders& ResponseHeaders() const { return outcome_.headers; }

 private:
  friend class HttpClient;

  bool Editable() const;
  void TakeProgress(const HttpTransfer& transfer);
  void Complete(HttpOutcome outcome);
  void Finish(HttpResult result, std::string error);
  void RunCompletion();
  void Detach();

  HttpRequestSettings settings_;
  Completion completion_;
  HttpClient* client_ = nullptr;
  std::shared_ptr<HttpTransfer> transfer_;
  std::chrono::steady_clock::time_point sentAt_;
  bool sent_ = false;
  bool done_ = false;
  HttpOutcome outcome_;
};

}  // namespace engine::net
