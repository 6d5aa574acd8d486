// Buffering: reads fill the buffer from the file at the caller's position and serve from it while
// the position stays inside; writes collect in a buffer of their own and reach the file when it is
// full, before any read or seek, and on Flush and Close. Every file access is a pread or pwrite at
// an explicit position, so the descriptor's own offset never matters.
#include "Scripts/Oltrave/FileSystem/FileStream/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ios>
#include <stdexcept>

namespace Vantor {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::ios_base::failure(what + " '" + path + "': " + std::strerror(errno));
}

// CreateNew fails on an existing file through O_EXCL. Append adds O_CREAT but not O_APPEND: the
// constructor puts the position at the end instead, and pwrite then honours the offsets it is
// given.
int OpenFlags(FileMode mode, FileAccess access) {
  int flags = O_CLOEXEC;
  flags |= access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
  switch (mode) {
    case FileMode::CreateNew: return flags | O_CREAT | O_EXCL;
    case FileMode::Create: return flags | O_CREAT | O_TRUNC;
    case FileMode::Open: return flags;
    case FileMode::OpenOrCreate: return flags | O_CREAT;
    case FileMode::Truncate: return flags | O_TRUNC;
    case FileMode::Append: return flags | O_CREAT;
  }
  return flags;
}

}  // namespace

FileStream::FileStream(std::string path, FileMode mode, FileAccess access, FileShare share, int bufferSize,
                       bool useAsync)
    : mPath(std::move(path)), mAccess(access) {
  (void)useAsync;  // reads and writes are synchronous either way
  if (mode == FileMode::Append && access != FileAccess::Write)
    throw std::invalid_argument("Append needs write-only access: " + mPath);
  mFd = ::open(mPath.c_str(), OpenFlags(mode, access), 0644);
  if (mFd < 0) Fail("cannot open", mPath);
  struct stat info {};
  // open accepts a directory for reading, so the file type is tested as well; errno is then set by
  // hand, since a successful fstat leaves no error for Fail to print.
  if (::fstat(mFd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(mFd);
    mFd = -1;
    errno = EINVAL;
    Fail("not a regular file", mPath);
  }
  // Sharing is advisory between our own streams: no sharing takes the file for this stream alone.
  if (share == FileShare::None && ::flock(mFd, LOCK_EX | LOCK_NB) != 0) {
    ::close(mFd);
    mFd = -1;
    Fail("the file is in use", mPath);
  }
  // This size is also the amount at which collected writes are flushed and the length from which a
  // read bypasses the buffer.
  mBuffer.resize(static_cast<size_t>(bufferSize > 0 ? bufferSize : 1));
  if (mode == FileMode::Append) mPosition = static_cast<int64_t>(info.st_size);
}

FileStream::FileStream(std::string path, FileMode mode)
    : FileStream(std::move(path), mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite,
                 FileShare::Read, kDefaultBufferSize, false) {}

FileStream::~FileStream() {
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor cannot report; Close is the place to see a failed final write.
  }
}

void FileStream::RequireOpen() const {
  if (mFd < 0) {
    errno = EBADF;
    throw std::ios_base::failure("the stream is closed: " + mPath);
  }
}

// Compares count with the room left after offset instead of adding the two, which could overflow.
// For an array of 10 and offset 8, a count of 2 passes and 3 throws.
void FileStream::CheckRange(size_t arrayLength, int offset, int count) {
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) > arrayLength ||
      static_cast<size_t>(count) > arrayLength - static_cast<size_t>(offset))
    throw std::out_of_range("offset and count lie outside the array");
}

void FileStream::DropReadBuffer() { mReadStart = mReadEnd = 0; }

// pwrite may take fewer bytes than asked, so the loop advances until none are left. The buffer is
// cleared only after the last byte, so when a write fails the whole run stays pending and the next
// flush starts again from mWriteFilePos.
void FileStream::FlushWrites() {
  if (mWriteBuffer.empty()) return;
  const uint8_t* data = mWriteBuffer.data();
  size_t left = mWriteBuffer.size();
  int64_t at = mWriteFilePos;
  while (left > 0) {
    ssize_t n = ::pwrite(mFd, data, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot write", mPath);
    data += n;
    at += n;
    left -= static_cast<size_t>(n);
  }
  mWriteBuffer.clear();
}

// Reads at mPosition without moving it; the caller does that. The result may be shorter than
// count, and 0 means the end of the file.
size_t FileStream::ReadRaw(uint8_t* out, size_t count) {
  for (;;) {
    ssize_t n = ::pread(mFd, out, count, mPosition);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot read", mPath);
    return static_cast<size_t>(n);
  }
}

int FileStream::Read(std::span<uint8_t> array, int offset, int count) {
  RequireOpen();
  CheckRange(array.size(), offset, count);
  if (!CanRead()) {
    errno = EBADF;
    Fail("the stream does not read", mPath);
  }
  // Pending writes go out first, so the read sees them in the file.
  FlushWrites();
  uint8_t* out = array.data() + offset;
  size_t want = static_cast<size_t>(count);
  size_t done = 0;
  // Each pass copies from the buffer, reads straight into the array, or refills the buffer for the
  // next pass. With a 4096-byte buffer and a long file, a Read of 100 at position 0 fills the
  // buffer and copies 100; a Read of 5000 after it takes the 3996 left, then refills at 4096 for
  // the other 1004.
  while (want > 0) {
    const int64_t bufferedFrom = mBufferFilePos + static_cast<int64_t>(mReadStart);
    const int64_t bufferedTo = mBufferFilePos + static_cast<int64_t>(mReadEnd);
    if (mPosition >= bufferedFrom && mPosition < bufferedTo) {
      size_t at = static_cast<size_t>(mPosition - mBufferFilePos);
      size_t n = std::min(want, mReadEnd - at);
      std::memcpy(out + done, mBuffer.data() + at, n);
      done += n;
      want -= n;
      mPosition += static_cast<int64_t>(n);
      continue;
    }
    if (want >= mBuffer.size()) {  // a large read skips the buffer
      size_t n = ReadRaw(out + done, want);
      if (n == 0) break;
      done += n;
      want -= n;
      mPosition += static_cast<int64_t>(n);
      continue;
    }
    mBufferFilePos = mPosition;
    mReadStart = 0;
    mReadEnd = ReadRaw(mBuffer.data(), mBuffer.size());
    if (mReadEnd == 0) break;
  }
  return static_cast<int>(done);
}

// The first bytes into an empty buffer fix where the run starts in the file. With a 4096-byte
// buffer, writes of 3000 and 2000 bytes collect to 5000 and then leave in one flush.
void FileStream::WriteRaw(const uint8_t* data, size_t count) {
  if (mWriteBuffer.empty()) mWriteFilePos = mPosition;
  mWriteBuffer.insert(mWriteBuffer.end(), data, data + count);
  mPosition += static_cast<int64_t>(count);
  if (mWriteBuffer.size() >= mBuffer.size()) FlushWrites();
}

void FileStream::Write(std::span<const uint8_t> array, int offset, int count) {
  RequireOpen();
  CheckRange(array.size(), offset, count);
  if (!CanWrite()) {
    errno = EBADF;
    Fail("the stream does not write", mPath);
  }
  // The write may change bytes the read buffer holds, so they must not be served again.
  DropReadBuffer();
  // The write buffer has a single start position, so it can hold just one unbroken run; a write
  // elsewhere needs the old run flushed first.
  if (!mWriteBuffer.empty() && mWriteFilePos + static_cast<int64_t>(mWriteBuffer.size()) != mPosition)
    FlushWrites();
  WriteRaw(array.data() + offset, static_cast<size_t>(count));
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
  RequireOpen();
  int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? mPosition : Length();
  int64_t target = base + offset;
  if (target < 0) throw std::ios_base::failure("seek before the start of " + mPath);
  // The read buffer is kept, because Read tests whether the new position falls inside it. A target
  // past the end of the file is accepted.
  FlushWrites();
  mPosition = target;
  return mPosition;
}

int64_t FileStream::Position() const { return mPosition; }

// Flushes before asking for the size, so bytes still in the write buffer are counted, also for a
// seek from the end.
int64_t FileStream::Length() {
  RequireOpen();
  FlushWrites();
  struct stat info {};
  if (::fstat(mFd, &info) != 0) Fail("cannot read the size of", mPath);
  return static_cast<int64_t>(info.st_size);
}

void FileStream::Flush() {
  RequireOpen();
  FlushWrites();
}

// A repeated Close does nothing. When the final flush throws, the descriptor is still released and
// the stream counts as closed before the error goes on to the caller.
void FileStream::Close() {
  if (mFd < 0) return;
  int fd = mFd;
  try {
    FlushWrites();
  } catch (...) {
    mFd = -1;
    ::close(fd);
    throw;
  }
  mFd = -1;
  DropReadBuffer();
  if (::close(fd) != 0) Fail("cannot finish writing", mPath);
}

// A closed stream gives -1 here, where Length would throw.
int64_t FileStream::StreamLength() { return IsOpen() ? Length() : -1; }

int64_t FileStream::ReadAt(uint64_t position, uint8_t* out, size_t count) {
  Seek(static_cast<int64_t>(position), SeekOrigin::Begin);
  // Read counts in int, so one call is capped at 1 GiB (1u << 30); a larger request comes back
  // short. The seek above moves the same position that Read and Write use.
  int want = static_cast<int>(std::min<size_t>(count, 1u << 30));
  return Read(std::span<uint8_t>(out, static_cast<size_t>(want)), 0, want);
}

}  // namespace Vantor
