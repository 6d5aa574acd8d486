#pragma once
// A buffered file stream that the system's own streams derive from: opens a file by mode, access
// and sharing, reads and writes through a buffer, seeks, and closes. Read and Write are virtual, so
// a derived stream can change the bytes on their way; the bundle reader reads through Read at any
// position (as a seekable stream). Failures throw std::ios_base::failure (a missing file, a closed
// stream, a read of a write-only stream) or std::out_of_range (a range outside the caller's array).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/SeekableStream.h"

namespace Vantor {

enum class FileMode { CreateNew = 1, Create = 2, Open = 3, OpenOrCreate = 4, Truncate = 5, Append = 6 };
enum class FileAccess { Read = 1, Write = 2, ReadWrite = 3 };
enum class FileShare { None = 0, Read = 1, Write = 2, ReadWrite = 3 };
enum class SeekOrigin { Begin, Current, End };

class FileStream : public engine::SeekableStream {
 public:
  static constexpr int kDefaultBufferSize = 4096;

  FileStream(std::string path, FileMode mode, FileAccess access, FileShare share, int bufferSize, bool useAsync);
  // Read and write access (write only for Append), shared reading, the default buffer.
  FileStream(std::string path, FileMode mode);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Reads up to count bytes into array from offset; the number read, 0 at the end.
  virtual int Read(std::span<uint8_t> array, int offset, int count);
  // Writes count bytes of array from offset.
  virtual void Write(std::span<const uint8_t> array, int offset, int count);
  int64_t Seek(int64_t offset, SeekOrigin origin);
  int64_t Position() const;
  int64_t Length();
  void Flush();
  void Close();
  // Close and give up the stream (the two are the same for a file).
  void Dispose() { Close(); }

  bool IsOpen() const { return mFd >= 0; }
  bool CanRead() const { return IsOpen() && mAccess != FileAccess::Write; }
  bool CanWrite() const { return IsOpen() && mAccess != FileAccess::Read; }
  const std::string& Name() const { return mPath; }

  // engine::SeekableStream: a seek and a Read, so a derived stream's Read decides the bytes.
  int64_t StreamLength() override;
  int64_t ReadAt(uint64_t position, uint8_t* out, size_t count) override;

 protected:
  // Throws std::out_of_range when offset and count do not lie inside the array.
  static void CheckRange(size_t arrayLength, int offset, int count);

 private:
  void RequireOpen() const;
  void FlushWrites();
  void DropReadBuffer();
  size_t ReadRaw(uint8_t* out, size_t count);
  void WriteRaw(const uint8_t* data, size_t count);

  std::string mPath;
  FileAccess mAccess;
  int mFd = -1;
  int64_t mPosition = 0;  // of the caller, in the file
  std::vector<uint8_t> mBuffer;
  size_t mReadStart = 0, mReadEnd = 0;  // buffered bytes at mBufferFilePos
  int64_t mBufferFilePos = 0;
  std::vector<uint8_t> mWriteBuffer;  // bytes to write at mWriteFilePos
  int64_t mWriteFilePos = 0;
};

}  // namespace Vantor
