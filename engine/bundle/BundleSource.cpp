#include "engine/bundle/BundleSource.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "engine/bundle/SeekableStream.h"

namespace engine {

std::unique_ptr<BundleSource> BundleSource::FromFile(const std::filesystem::path& path,
                                                     uint64_t offset, std::string* error) {
  std::unique_ptr<BundleSource> source(new BundleSource());
  // Non-blocking, so a named pipe in place of a file cannot stall the open; reads of a regular
  // file are not affected. Bundles are cached in the data folder, which other programs may write:
  // a link there is never followed.
  source->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (source->fd_ < 0) {
    if (error) *error = errno == ELOOP ? "is a link; it is not followed" : fmt::format("cannot open: {}", std::strerror(errno));
    return nullptr;
  }
  struct stat info {};
  if (::fstat(source->fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (error) *error = "is not a regular file";
    return nullptr;
  }
  const auto fileSize = static_cast<uint64_t>(info.st_size);
  if (offset > fileSize) {
    if (error)
      *error = fmt::format("offset {} lies past the end of the file ({} bytes)", offset, fileSize);
    return nullptr;
  }
  source->base_ = offset;
  source->size_ = fileSize - offset;
  return source;
}

std::unique_ptr<BundleSource> BundleSource::FromMemory(std::vector<uint8_t> bytes) {
  std::unique_ptr<BundleSource> source(new BundleSource());
  source->memory_ = std::move(bytes);
  source->size_ = source->memory_.size();
  return source;
}

std::unique_ptr<BundleSource> BundleSource::FromStream(SeekableStream& stream, std::string* error) {
  int64_t length = -1;
  try {
    length = stream.StreamLength();
  } catch (const std::exception& e) {
    if (error) *error = fmt::format("the stream cannot tell its length: {}", e.what());
    return nullptr;
  }
  if (length < 0) {
    if (error) *error = "the stream cannot tell its length";
    return nullptr;
  }
  std::unique_ptr<BundleSource> source(new BundleSource());
  source->stream_ = &stream;
  source->size_ = static_cast<uint64_t>(length);
  return source;
}

// A stream that throws or comes up short fails the read; the bundle then reports the asset as
// unreadable instead of handing out partial bytes.
bool BundleSource::ReadStream(uint64_t position, uint8_t* out, size_t count) const {
  try {
    while (count > 0) {
      int64_t n = stream_->ReadAt(position, out, count);
      // Zero progress could loop forever, a negative count would move backwards, and more than was
      // asked for would wrap count.
      if (n <= 0 || static_cast<uint64_t>(n) > count) return false;
      out += n;
      position += static_cast<uint64_t>(n);
      count -= static_cast<size_t>(n);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

BundleSource::~BundleSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool BundleSource::Read(uint64_t position, uint8_t* out, size_t count) const {
  // Subtracting avoids a wrapping sum: with size_ 100, position 90 allows 10 bytes.
  if (position > size_ || count > size_ - position) return false;
  if (stream_) return ReadStream(position, out, count);
  if (fd_ < 0) {
    if (count > 0) std::memcpy(out, memory_.data() + position, count);
    return true;
  }
  // Positions count from the bundle's start: with base_ 4096, position 32 is file offset 4128.
  uint64_t at = base_ + position;
  while (count > 0) {
    if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(at));
    // A read interrupted by a signal is retried; a result of 0 means the file now ends sooner than
    // size_ says.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    at += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace engine
