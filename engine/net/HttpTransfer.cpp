// One request's network side. Flow on the network thread:
//   Begin: open the sink file (truncated, or kept when resuming: its size N makes "Range: bytes=N-"),
//          make and configure the easy handle.
//   OnHeader: collect the final answer's headers (a new status line starts them over).
//   OnBody: on the first byte decide what the answer means for the sink (PrepareSink): a status of
//          400 or more is counted but not stored; a 206 to our Range continues the file after
//          hashing the kept bytes; any other answer to a Range restarts the file from zero. Then
//          hash and store every byte as it arrives.
//   End:   classify curl's code, the status and the sink's state into an outcome and publish it.
#include "engine/net/HttpTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/net/ByteRange.h"
#include "engine/net/FileAddress.h"

namespace engine::net {
namespace {

constexpr long kBufferSize = 256 * 1024;
constexpr long kMaxRedirects = 10;
// Body bytes handed to the disk while a file is still arriving, at a time; and the least size of a
// file whose rest is handed over when it ends. Fewer, larger writes keep the disk busy for less.
constexpr uint64_t kWritebackPiece = 8 << 20;
constexpr uint64_t kWritebackLeast = 64 * 1024;

int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<HttpTransfer*>(self)->IsCancelled() ? 1 : 0;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

const std::string* FindHeader(const HttpHeaders& headers, std::string_view lowerName) {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) return &value;
  }
  return nullptr;
}

std::string SystemError(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

HttpTransfer::HttpTransfer(HttpRequestSettings settings)
    : settings_(std::move(settings)), digest_(settings_.digests) {}

HttpTransfer::~HttpTransfer() {
  if (easy_) curl_easy_cleanup(easy_);
  curl_slist_free_all(headerList_);
  if (fd_ >= 0) ::close(fd_);
}

CURL* HttpTransfer::Begin() {
  bool opened = true;
  {
    // Under the lock: a request cancelled right after it was sent never creates its file.
    std::lock_guard<std::mutex> lock(sinkMutex_);
    if (cancelled_) opened = false;
    if (!cancelled_ && !settings_.bodyFile.empty()) opened = OpenFile();
  }
  if (cancelled_) {
    EndAborted("request aborted");
    return nullptr;
  }
  if (!opened) {
    HttpOutcome outcome;
    outcome.result = HttpResult::DataProcessingError;
    outcome.error = sinkError_;
    Publish(std::move(outcome));
    return nullptr;
  }
  easy_ = curl_easy_init();
  if (!easy_) {
    EndAborted("cannot create a transfer");
    return nullptr;
  }
  Configure();
  lastActivity_ = std::chrono::steady_clock::now();
  return easy_;
}

// libcurl's own low-speed check averages over several seconds, so a burst followed by silence
// would go unnoticed for too long; the client checks this instead on every turn of its loop.
bool HttpTransfer::Stalled(std::chrono::steady_clock::time_point now) const {
  return settings_.stallSeconds > 0 && now - lastActivity_ >= std::chrono::seconds(settings_.stallSeconds);
}

bool HttpTransfer::OpenFile() {
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  if (settings_.createNew) flags |= O_EXCL;
  if (!settings_.resume && !settings_.createNew) flags |= O_TRUNC;
  fd_ = ::open(settings_.bodyFile.c_str(), flags, 0644);
  if (fd_ < 0) {
    sinkError_ = SystemError("cannot open", settings_.bodyFile);
    return false;
  }
  if (!settings_.resume) return true;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    sinkError_ = SystemError("cannot read the size of", settings_.bodyFile);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    sinkError_ = "cannot resume " + settings_.bodyFile.string() + ": it is not a regular file";
    return false;
  }
  kept_ = static_cast<uint64_t>(st.st_size);
  return true;
}

void HttpTransfer::Configure() {
  curl_easy_setopt(easy_, CURLOPT_URL, settings_.url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, FileAddress::ProtocolsFor(settings_.url));
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, "vantor-http/1");
  if (settings_.method == HttpMethod::Head) curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  if (settings_.timeoutSeconds > 0) {
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.timeoutSeconds) * 1000L);
  }
  if (settings_.minSpeedSeconds > 0) {
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, settings_.minBytesPerSecond);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.minSpeedSeconds));
  }
  for (const auto& [name, value] : settings_.headers) {
    headerList_ = curl_slist_append(headerList_, (name + ": " + value).c_str());
  }
  if (headerList_) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  if (kept_ > 0) curl_easy_setopt(easy_, CURLOPT_RANGE, (std::to_string(kept_) + "-").c_str());
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  transfer->lastActivity_ = std::chrono::steady_clock::now();
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->headers_.clear();
    return size * count;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  transfer->headers_.emplace_back(Lower(Trim(line.substr(0, colon))),
                                  std::string(Trim(line.substr(colon + 1))));
  return size * count;
}

size_t HttpTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  return static_cast<HttpTransfer*>(self)->TakeBody(data, size * count);
}

size_t HttpTransfer::TakeBody(const char* data, size_t size) {
  if (cancelled_) return 0;
  if (!prepared_ && !PrepareSink()) return 0;
  lastActivity_ = std::chrono::steady_clock::now();
  received_ += size;
  if (discard_) return size;
  digest_.Update(data, size);
  if (fd_ < 0) {
    if (body_.size() + size > settings_.memoryLimit) {
      sinkError_ = "the body is larger than the " + std::to_string(settings_.memoryLimit) +
                   " bytes it may take in memory";
      return 0;
    }
    body_.append(data, size);
    return size;
  }
  if (!settings_.move.target.empty() && written_ + size > settings_.move.size) return RefuseOverlong();
  if (!WriteFile(data, size)) return 0;
  written_ += size;
  StartWriteback(false);
  return size;
}

void HttpTransfer::ReadAnswerInfo() {
  long code = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
  code_ = code;
  curl_off_t length = -1;
  curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  expected_ = length;
}

bool HttpTransfer::PrepareSink() {
  prepared_ = true;
  ReadAnswerInfo();
  if (code_ >= 400) {
    discard_ = true;
    return true;
  }
  if (fd_ < 0) return true;
  if (kept_ > 0 && code_ == 206) return ContinueFile();
  return RestartFile();
}

bool HttpTransfer::ContinueFile() {
  const std::string* value = FindHeader(headers_, "content-range");
  auto content = value ? ByteRange::ParseContentRange(*value) : std::nullopt;
  if (!content || content->range.first != kept_) {
    sinkError_ = "the server resumed at an unexpected place (Content-Range: " + (value ? LogSafe(*value) : "") +
                 ", wanted bytes from " + std::to_string(kept_) + "); the partial file starts over";
    // Resuming from such a server would fail the same way on every retry: the next one starts at 0.
    RestartFile();
    return false;
  }
  if (!HashKeptBytes(kept_)) return false;
  if (::lseek(fd_, static_cast<off_t>(kept_), SEEK_SET) < 0) {
    sinkError_ = SystemError("cannot seek in", settings_.bodyFile);
    return false;
  }
  resumed_ = kept_;
  written_ = kept_;
  writebackFrom_ = kept_;
  return true;
}

// A resume of a file that already holds every byte is refused with 416 and the full size; the
// file is then whole, not failed (a download cut off just before it could be moved into place).
bool HttpTransfer::KeptFileIsWhole() {
  if (code_ != 416 || kept_ == 0 || fd_ < 0) return false;
  const std::string* value = FindHeader(headers_, "content-range");
  auto size = value ? ByteRange::ParseUnsatisfiedSize(*value) : std::nullopt;
  return size && *size == kept_;
}

// A body that passes the listed size cannot be the file: the transfer ends here, not when the server
// is through, and what it wrote goes, so no resume builds on it.
size_t HttpTransfer::RefuseOverlong() {
  sinkError_ = "the body is longer than the listed " + std::to_string(settings_.move.size) + " bytes";
  std::lock_guard<std::mutex> lock(sinkMutex_);
  if (!cancelled_ && ::ftruncate(fd_, 0) == 0) written_ = writebackFrom_ = 0;
  return 0;
}

bool HttpTransfer::RestartFile() {
  if (kept_ == 0) return true;  // the file was truncated when it was opened
  std::lock_guard<std::mutex> lock(sinkMutex_);
  if (cancelled_) return false;
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) {
    sinkError_ = SystemError("cannot restart", settings_.bodyFile);
    return false;
  }
  return true;
}

bool HttpTransfer::HashKeptBytes(uint64_t count) {
  if (digest_.Kinds() == DigestNone) return true;
  std::vector<char> buffer(kBufferSize);
  uint64_t offset = 0;
  while (offset < count) {
    if (cancelled_) return false;
    size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), count - offset));
    ssize_t n = ::pread(fd_, buffer.data(), want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sinkError_ = SystemError("cannot read the kept bytes of", settings_.bodyFile);
      return false;
    }
    digest_.Update(buffer.data(), static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// Hands the body file to the disk without waiting: a large one in pieces as it arrives, and what
// is left of any but a small one when it ends, so that the flush of its batch finds little left to
// write. Small files are left to that flush whole (one request per file is dearer than the write).
// Outside the sink lock: it may wait for the disk, and Cancel must not.
void HttpTransfer::StartWriteback(bool ended) {
  const uint64_t pending = written_ - writebackFrom_;
  const bool due = pending >= kWritebackPiece || (ended && pending > 0 && written_ >= kWritebackLeast);
  if (!due || fd_ < 0) return;
  ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_), static_cast<off_t>(pending), SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = written_;
}

bool HttpTransfer::WriteFile(const char* data, size_t size) {
  std::lock_guard<std::mutex> lock(sinkMutex_);
  if (cancelled_) return false;
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      sinkError_ = SystemError("cannot write", settings_.bodyFile);
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool HttpTransfer::CloseFile() {
  if (fd_ < 0) return true;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) fileSize_ = static_cast<uint64_t>(st.st_size);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) == 0) return true;
  if (sinkError_.empty()) sinkError_ = SystemError("cannot finish writing", settings_.bodyFile);
  return false;
}

void HttpTransfer::Cancel() {
  std::lock_guard<std::mutex> lock(sinkMutex_);
  cancelled_ = true;
}

bool HttpTransfer::End(int curlCode) {
  HttpOutcome outcome;
  {
    // An answer without a body byte (HEAD, an empty file) still tells its status and length, and a
    // resumed file must still restart when the server sent the whole (empty) file instead.
    if (!prepared_ && curlCode == CURLE_OK && !cancelled_) {
      if (settings_.method == HttpMethod::Head) {
        ReadAnswerInfo();
      } else {
        PrepareSink();
      }
    }
    if (!prepared_) ReadAnswerInfo();
    if (curlCode == CURLE_OK && !cancelled_ && KeptFileIsWhole()) keptWhole_ = HashKeptBytes(kept_);
    if (curlCode == CURLE_OK && !cancelled_) StartWriteback(true);
    CloseFile();
    outcome = Classify(curlCode);
  }
  curl_easy_cleanup(easy_);
  easy_ = nullptr;
  if (Verified(outcome) || FlushAsked(outcome)) {
    pending_ = std::move(outcome);
    return true;
  }
  MoveVerified(outcome);
  if (outcome.fileCheck == BodyFileCheck::Moved) files::SyncFolder(settings_.move.target.parent_path());
  Publish(std::move(outcome));
  return false;
}

void HttpTransfer::StartFlush() {
  const int fd = cancelled_ ? -1 : ::open(settings_.bodyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

void HttpTransfer::FlushFile(const std::function<bool(int fd)>& sync) {
  const int fd = cancelled_ ? -1 : ::open(settings_.bodyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;  // cancelled, or gone: the move finds out
  const bool flushed = sync(fd);
  const std::string why = flushed ? "" : SystemError("cannot flush", settings_.bodyFile);
  ::close(fd);
  if (flushed) return;
  pending_.result = HttpResult::DataProcessingError;
  pending_.error = why;
}

// Only after its bytes are on the disk, so a crash never leaves a short file in place.
void HttpTransfer::MoveFlushed() { MoveVerified(pending_); }

void HttpTransfer::PublishMoved() { Publish(std::move(pending_)); }

bool HttpTransfer::Verified(const HttpOutcome& outcome) const {
  const BodyFileMove& move = settings_.move;
  return !move.target.empty() && outcome.result == HttpResult::Success && outcome.fileSize == move.size &&
         outcome.sha256 == move.sha256;
}

bool HttpTransfer::FlushAsked(const HttpOutcome& outcome) const {
  return settings_.flushBody && !settings_.bodyFile.empty() && outcome.result == HttpResult::Success;
}

// Runs before the outcome is published, so the file is in place when the request is seen done.
void HttpTransfer::MoveVerified(HttpOutcome& outcome) {
  const BodyFileMove& move = settings_.move;
  if (move.target.empty() || outcome.result != HttpResult::Success) return;
  if (!Verified(outcome)) {
    outcome.fileCheck = BodyFileCheck::Mismatch;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(sinkMutex_);
    if (cancelled_) return;
    const bool moved = ::rename(settings_.bodyFile.c_str(), move.target.c_str()) == 0;
    outcome.fileCheck = moved ? BodyFileCheck::Moved : BodyFileCheck::MoveFailed;
  }
}

HttpOutcome HttpTransfer::Classify(int curlCode) {
  HttpOutcome outcome;
  outcome.code = code_;
  outcome.received = received_;
  outcome.expected = expected_;
  outcome.headers = std::move(headers_);
  auto fail = [&](HttpResult result, std::string error) {
    outcome.result = result;
    outcome.error = std::move(error);
    return std::move(outcome);
  };
  std::string curlText = curl_easy_strerror(static_cast<CURLcode>(curlCode));
  if (errorBuffer_[0] != '\0') curlText += std::string(": ") + errorBuffer_;

  if (cancelled_) return fail(HttpResult::ConnectionError, "request aborted");
  if (!sinkError_.empty()) return fail(HttpResult::DataProcessingError, sinkError_);
  if (curlCode == CURLE_PARTIAL_FILE) return fail(HttpResult::DataProcessingError, "truncated body: " + curlText);
  if (curlCode == CURLE_WRITE_ERROR || curlCode == CURLE_BAD_CONTENT_ENCODING) {
    return fail(HttpResult::DataProcessingError, curlText);
  }
  if (curlCode != CURLE_OK) return fail(HttpResult::ConnectionError, curlText);
  if (keptWhole_) {
    outcome.result = HttpResult::Success;
    outcome.received = 0;
    outcome.expected = 0;
    outcome.resumed = kept_;
    outcome.fileSize = fileSize_;
    outcome.sha256 = digest_.FinishHex(DigestSha256);
    outcome.md5 = digest_.FinishHex(DigestMd5);
    return outcome;
  }
  if (code_ >= 400) return fail(HttpResult::ProtocolError, "HTTP status " + std::to_string(code_));
  bool hasBody = settings_.method != HttpMethod::Head;
  if (hasBody && expected_ >= 0 && received_ != static_cast<uint64_t>(expected_)) {
    return fail(HttpResult::DataProcessingError, "truncated body: received " + std::to_string(received_) +
                                                     " of " + std::to_string(expected_) + " bytes");
  }
  outcome.result = HttpResult::Success;
  outcome.body = std::move(body_);
  outcome.resumed = resumed_;
  outcome.fileSize = fileSize_;
  outcome.sha256 = digest_.FinishHex(DigestSha256);
  outcome.md5 = digest_.FinishHex(DigestMd5);
  return outcome;
}

void HttpTransfer::EndAborted(std::string_view why) {
  CloseFile();
  if (easy_) {
    curl_easy_cleanup(easy_);
    easy_ = nullptr;
  }
  HttpOutcome outcome;
  outcome.result = HttpResult::ConnectionError;
  outcome.error = std::string(why);
  outcome.received = received_;
  outcome.expected = expected_;
  outcome.code = code_;
  Publish(std::move(outcome));
}

void HttpTransfer::Publish(HttpOutcome outcome) {
  {
    std::lock_guard<std::mutex> lock(doneMutex_);
    outcome_ = std::move(outcome);
    finished_ = true;
  }
  doneSignal_.notify_all();
}

bool HttpTransfer::WaitFinished(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(doneMutex_);
  return doneSignal_.wait_until(lock, deadline, [&] { return finished_.load(); });
}

void HttpTransfer::WaitFinished() {
  std::unique_lock<std::mutex> lock(doneMutex_);
  doneSignal_.wait(lock, [&] { return finished_.load(); });
}

HttpOutcome HttpTransfer::TakeOutcome() {
  std::lock_guard<std::mutex> lock(doneMutex_);
  return std::move(outcome_);
}

}  // namespace engine::net
