#pragma once
// One span of bytes of a file, and the two header forms that carry it: a request's
// "Range: bytes=..." (resolved against the file's size, single spans only) and a 206 answer's
// "Content-Range: bytes first-last/total". Shared by the HTTP client and our content servers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

struct ResolvedRange;
struct ContentRangeValue;

struct ByteRange {
  uint64_t first = 0;
  uint64_t last = 0;  // inclusive

  uint64_t Length() const { return last - first + 1; }
  // "bytes first-last/total", the value of a Content-Range header.
  std::string ContentRange(uint64_t total) const;

  // Resolves a Range header against a file of `size` bytes. An empty, malformed or multi-span
  // header answers Whole (a server may always send the whole file); a span starting at or past the
  // end answers Unsatisfiable; the last byte is clamped to the end of the file.
  static ResolvedRange Resolve(std::string_view header, uint64_t size);
  // Parses a Content-Range value.
  static std::optional<ContentRangeValue> ParseContentRange(std::string_view value);
  // The size in a 416 answer's "Content-Range: bytes */size".
  static std::optional<uint64_t> ParseUnsatisfiedSize(std::string_view value);
};

struct ResolvedRange {
  enum class Kind { Whole, Partial, Unsatisfiable };
  Kind kind = Kind::Whole;
  ByteRange range;
};

struct ContentRangeValue {
  ByteRange range;
  int64_t total = -1;  // -1 when the server wrote "*"
};

}  // namespace engine::net
