/*
 * Holds the checks, the alignment arithmetic and the text conversion behind the codec's templates.
 * Array calls first pass CheckCount, which ignores the alignment gap, and then FitsWhole, which
 * counts it and decides between one block and a field-by-field pass. Text takes its own path:
 * WindowStart checks the window, which is not aligned, and the UTF-8 is then encoded or decoded
 * inside it. Sizes are compared in 64 bits because the running offset is a 32-bit value that must
 * not overflow.
 */
#include "Scripts/Oltrave/Base/NetMsgUtil.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "Scripts/Oltrave/Base/Utf8CodePoint.h"
#include "engine/io/Log.h"

namespace Pelmo::Framework {
namespace {

constexpr int64_t kMaxOffset = std::numeric_limits<int32_t>::max();
constexpr char32_t kReplacement = Vantor::Utf8CodePoint::kReplacement;

using CodePoint = Vantor::Utf8CodePoint;

size_t Utf8Length(char32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000) return 3;
  return 4;
}

// Writes one code point and returns the position just past it, so calls can be chained; out needs
// room for up to 4 bytes. U+20AC takes the three-byte branch and becomes E2 82 AC.
uint8_t* EncodeOne(char32_t cp, uint8_t* out) {
  if (cp < 0x80) {
    *out++ = uint8_t(cp);
  } else if (cp < 0x800) {
    *out++ = uint8_t(0xC0 | (cp >> 6));
    *out++ = uint8_t(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = uint8_t(0xE0 | (cp >> 12));
    *out++ = uint8_t(0x80 | ((cp >> 6) & 0x3F));
    *out++ = uint8_t(0x80 | (cp & 0x3F));
  } else {
    *out++ = uint8_t(0xF0 | (cp >> 18));
    *out++ = uint8_t(0x80 | ((cp >> 12) & 0x3F));
    *out++ = uint8_t(0x80 | ((cp >> 6) & 0x3F));
    *out++ = uint8_t(0x80 | (cp & 0x3F));
  }
  return out;
}

// Calls f with each code point of the first maxUnits UTF-16 code units of text. A supplementary
// character cut in half leaves a lone high surrogate, which encodes as U+FFFD.
template <class F>
void ForEachKeptPoint(std::string_view text, size_t maxUnits, F&& f) {
  auto* s = reinterpret_cast<const uint8_t*>(text.data());
  size_t units = 0;
  for (size_t i = 0; i < text.size() && units < maxUnits;) {
    CodePoint cp = CodePoint::At(s, text.size(), i);
    i += cp.length;
    size_t width = cp.value >= 0x10000 ? 2 : 1;
    // With maxUnits 1 and a character above U+FFFF, 0 + 2 exceeds 1, so f receives U+FFFD. Units
    // then reaches 2 and the loop ends.
    f(units + width > maxUnits ? kReplacement : cp.value);
    units += width;
  }
}

std::string DecodeUtf8(const uint8_t* s, size_t size) {
  std::string out;
  // Enough for well-formed input, which is copied byte for byte. A malformed byte can grow into
  // the three bytes of U+FFFD, and the string then reallocates if needed.
  out.reserve(size);
  for (size_t i = 0; i < size;) {
    CodePoint cp = CodePoint::At(s, size, i);
    if (cp.valid) {
      out.append(reinterpret_cast<const char*>(s + i), cp.length);
    } else {
      uint8_t tmp[4];
      out.append(reinterpret_cast<const char*>(tmp), EncodeOne(kReplacement, tmp) - tmp);
    }
    i += cp.length;
  }
  return out;
}

// Start of a window of len bytes at offset, checked in 64 bits; tooSmall is only built on failure.
template <class TooSmall>
size_t WindowStart(size_t bufferSize, int32_t offset, int32_t len, TooSmall&& tooSmall) {
  using Error = NetMsgUtil::ArgumentOutOfRange;
  if (offset < 0) throw Error("offset", "Offset must not be negative.");
  if (len < 0) throw Error("len", "Window length must not be negative.");
  // The difference is signed and may be negative: a buffer of 10 with offset 12 gives -2, so even
  // a window of length 0 is refused.
  if (int64_t(bufferSize) - offset < len) throw Error("buffer", tooSmall());
  if (int64_t(offset) + len > kMaxOffset) throw Error("offset", "Offset would pass the largest offset.");
  return size_t(offset);
}

}  // namespace

// The base class is initialised before the members, so the text is formatted while both strings
// are still intact; only then are they moved.
NetMsgUtil::ArgumentOutOfRange::ArgumentOutOfRange(std::string paramName, std::string message)
    : std::out_of_range(fmt::format("{0} (Parameter '{1}')", message, paramName)),
      mParamName(std::move(paramName)),
      mMessage(std::move(message)) {}

int64_t NetMsgUtil::GetAlignmentIndex(int filedSize, int64_t offset) {
  // Widths above 8 align to 8. For width 4 and offset 6 the remainder is 2, so the result is 6 +
  // (4 - 2) = 8. The width must be positive, or the remainder below would divide by zero.
  int64_t a = std::min(filedSize, 8);
  int64_t rest = offset % a;
  return rest == 0 ? offset : offset + (a - rest);
}

void NetMsgUtil::GetAlignmentSize(int filedSize, int32_t& size) {
  if (filedSize <= 0) throw ArgumentOutOfRange("filedSize", "Field width must be positive.");
  if (size < 0) throw ArgumentOutOfRange("size", "Size must not be negative.");
  // Size 5 with width 4 aligns to 8 and ends at 12. The caller's size is assigned only after the
  // limit check, so a refusal leaves it unchanged.
  int64_t next = GetAlignmentIndex(filedSize, size) + filedSize;
  if (next > kMaxOffset) throw ArgumentOutOfRange("size", "Size would pass the largest offset.");
  size = int32_t(next);
}

void NetMsgUtil::ThrowNegativeOffset() { throw ArgumentOutOfRange("offset", "Offset must not be negative."); }

void NetMsgUtil::ThrowReadLimits() {
  throw ArgumentOutOfRange("offset", "Offset and size exceed byte array limits.");
}

void NetMsgUtil::ThrowBufferTooSmall() { throw ArgumentOutOfRange("buffer", kStandardOutOfRange); }

void NetMsgUtil::ThrowPastLargestOffset() {
  throw ArgumentOutOfRange("offset", "Offset would pass the largest offset.");
}

void NetMsgUtil::CheckCount(size_t bufferSize, int32_t offset, int32_t count, int32_t outer, int width,
                            const char* countName) {
  if (offset < 0) throw ArgumentOutOfRange("offset", "Offset must not be negative.");
  if (count < 0) throw ArgumentOutOfRange(countName, "Count must not be negative.");
  int64_t remaining = int64_t(bufferSize) - offset;
  if (remaining < 0) throw ArgumentOutOfRange("buffer", kStandardOutOfRange);
  // outer * count fits in 62 bits; compare against remaining / width so nothing overflows.
  if (int64_t(outer) * count > remaining / width) throw ArgumentOutOfRange("buffer", kStandardOutOfRange);
}

bool NetMsgUtil::FitsWhole(size_t bufferSize, int32_t offset, size_t count, size_t width, size_t& p) {
  p = size_t(GetAlignmentIndex(int(width), offset));
  // The first test keeps the unsigned subtraction from wrapping. Two 4-byte fields at offset 1 of
  // a 9-byte buffer pass CheckCount, since 8 bytes remain, but fail here: p is 4 and (9 - 4) / 4
  // leaves room for one.
  if (p > bufferSize || count > (bufferSize - p) / width) return false;
  return p + count * width <= size_t(kMaxOffset);
}

void NetMsgUtil::ThrowNotPrimitiveRead() { throw std::invalid_argument("Type must be a primitive type."); }

void NetMsgUtil::ThrowNotPrimitiveWrite() { throw ArgumentOutOfRange("buffer", "Type must be a primitive type."); }

void NetMsgUtil::StringToBytes(std::string_view value, std::span<uint8_t> buffer, int32_t len, int32_t& offset) {
  size_t start = WindowStart(buffer.size(), offset, len, [len] {
    // The length, never the text: a field can hold a secret.
    return fmt::format("Input buffer is too small for the length required. (length {0})", len);
  });
  // The text is measured in a first pass, so one that does not fit throws before the buffer or
  // offset changes. The limit len counts UTF-16 units here but bytes in the test below: two
  // letters of two bytes each pass the cut at len 2, need 4 bytes and are refused.
  size_t needed = 0;
  ForEachKeptPoint(value, size_t(len), [&needed](char32_t cp) { needed += Utf8Length(cp); });
  if (needed > size_t(len)) {
    throw std::invalid_argument(
        fmt::format("The encoded text needs {0} bytes, more than its window of {1}.", needed, len));
  }
  uint8_t* out = buffer.data() + start;
  ForEachKeptPoint(value, size_t(len), [&out](char32_t cp) { out = EncodeOne(cp, out); });
  // A text that fills the window exactly gets no terminating zero; BytesToString then stops at the
  // window's end.
  if (size_t(len) > needed) std::memset(out, 0, size_t(len) - needed);
  offset += len;
}

std::string NetMsgUtil::BytesToString(std::span<const uint8_t> buffer, int32_t len, int32_t& offset) {
  size_t start = WindowStart(buffer.size(), offset, len,
                             [] { return std::string("The provided buffer is too small for the requested size."); });
  // Advanced before decoding, so the caller stands at the next field even when decoding fails and
  // an empty string is returned.
  offset += len;
  const uint8_t* window = buffer.data() + start;
  const uint8_t* end = std::find(window, window + len, uint8_t(0));
  try {
    return DecodeUtf8(window, size_t(end - window));
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    return "";
  }
}

}  // namespace Pelmo::Framework
