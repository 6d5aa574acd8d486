#pragma once
// A source of bytes that a bundle can be read from at any position, kept open by its owner for as
// long as the bundle reads from it (a stream that decodes a protected file while it is read).
#include <cstddef>
#include <cstdint>

namespace engine {

class SeekableStream {
 public:
  virtual ~SeekableStream() = default;
  // Bytes in the stream; -1 when it cannot tell (closed, or a failure).
  virtual int64_t StreamLength() = 0;
  // Reads up to count bytes from position into out; the number read (0 at the end), -1 on a
  // failure. May throw; the bundle reader treats a throw as a failed read.
  virtual int64_t ReadAt(uint64_t position, uint8_t* out, size_t count) = 0;
};

}  // namespace engine
