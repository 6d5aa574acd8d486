/*
 * Turns the text of a StringVariable into numbers, flags, vectors and lists. The scalar getters
 * hand content to WholeOrZero or FloatOrZero, which fold every failure into 0, while intArr calls
 * ParseWhole directly so that it can tell bad text from an overflow and throw. The vector getters
 * and the list getters first cut the text with SplitKeepingEmpty, then convert or copy each piece.
 * Only the two vector getters keep state, a flag and a value each, filled on the first read.
 */
#include "Scripts/Oltrave/Base/StringVariable.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace Vantor {
namespace {

enum class WholeResult { Ok, Format, Overflow };

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  return s;
}

// A whole number with optional surrounding white space and one leading sign, range-checked for T.
template <class T>
WholeResult ParseWhole(std::string_view text, T& out) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Without this test an empty rest would pass the end check below, since from_chars then stops at
  // once, exactly at the end.
  if (s.empty() || s.front() < '0' || s.front() > '9') return WholeResult::Format;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  // Tested before the range error: from_chars runs past all the digits even when they overflow, so
  // a long number with a letter behind it is Format, not Overflow.
  if (end != s.data() + s.size()) return WholeResult::Format;
  if (ec == std::errc::result_out_of_range) return WholeResult::Overflow;
  const uint64_t max = uint64_t(std::numeric_limits<T>::max());
  // A signed type reaches one further below zero: for int32_t 2147483648 is accepted with a minus
  // and refused without. An unsigned type accepts only zero after a minus.
  const uint64_t maxNegative = std::is_signed_v<T> ? max + 1 : 0;
  if (magnitude > (negative ? maxNegative : max)) return WholeResult::Overflow;
  // Negating in uint64_t wraps instead of overflowing, so the lowest value of T converts too.
  out = negative ? T(0 - magnitude) : T(magnitude);
  return WholeResult::Ok;
}

// A value outside T gives 0 and is neither clamped nor wrapped: "300" read as uint8_t is 0.
template <class T>
T WholeOrZero(std::string_view text) {
  T v = 0;
  return ParseWhole(text, v) == WholeResult::Ok ? v : T(0);
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

// Whether a decimal that overflowed or underflowed the float range is at least 1 in magnitude: the
// power of ten of its first significant digit plus its exponent, the exponent saturated far past
// any range. Even a double cannot hold such values, so the digits are looked at directly.
bool AtLeastOne(std::string_view number) {
  if (!number.empty() && number.front() == '-') number.remove_prefix(1);
  const size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  int64_t power = 0;
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return false;
  // "123e40" has its first digit at power 2, and 2 + 40 makes it large; "0.001e-50" starts at -3,
  // and -3 - 50 makes it small.
  power = first < point ? int64_t(point - first) - 1 : -int64_t(first - point);
  if (e == std::string_view::npos) return power >= 0;
  std::string_view exponent = number.substr(e + 1);
  const bool negative = !exponent.empty() && exponent.front() == '-';
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) exponent.remove_prefix(1);
  int64_t magnitude = 0;
  // The cap keeps a very long exponent from overflowing the sum.
  for (char c : exponent) magnitude = std::min<int64_t>(magnitude * 10 + (c - '0'), int64_t(1) << 40);
  return power + (negative ? -magnitude : magnitude) >= 0;
}

// A decimal number: white space around, one sign, "." as the decimal point, an exponent, and ","
// between the digits of the integer part. Anything else reads as 0, the words for infinity and
// not-a-number and a doubled sign included. Past the float range it is the signed infinity, below
// it the signed zero.
float FloatOrZero(std::string_view text) {
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    // from_chars takes no leading plus but does take a minus, so "+-5" would otherwise read as -5.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return 0;
  }
  std::string plain;
  plain.reserve(s.size());
  bool inInteger = true, sawDigit = false;
  for (char c : s) {
    // "1,234.5" becomes "1234.5"; a comma before the first digit or after the point falls through
    // and gives 0.
    if (c == ',' && inInteger && sawDigit) continue;
    if (!IsNumberChar(c)) return 0;
    if (c == '.' || c == 'e' || c == 'E') inInteger = false;
    sawDigit = sawDigit || (c >= '0' && c <= '9');
    plain.push_back(c);
  }
  const char* first = plain.data();
  const char* last = first + plain.size();
  float f = 0;
  auto [end, ec] = std::from_chars(first, last, f);
  if (end != last) return 0;
  if (ec == std::errc()) return f;
  // Empty text ends here, as from_chars reports an invalid argument with end equal to last.
  if (ec != std::errc::result_out_of_range) return 0;
  const float magnitude = AtLeastOne(plain) ? std::numeric_limits<float>::infinity() : 0.0f;
  return plain.front() == '-' ? -magnitude : magnitude;
}

// The pieces are views into s, which must outlive them. There is always one more piece than
// separators, so empty text gives one empty piece.
std::vector<std::string_view> SplitKeepingEmpty(std::string_view s, std::string_view separators) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // i runs one past the last character so that the final piece is closed as well.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && separators.find(s[i]) == std::string_view::npos) continue;
    pieces.push_back(s.substr(start, i - start));
    start = i + 1;
  }
  return pieces;
}

}  // namespace

int32_t StringVariable::intValue() const { return WholeOrZero<int32_t>(content); }

int64_t StringVariable::longValue() const { return WholeOrZero<int64_t>(content); }

uint8_t StringVariable::byteValue() const { return WholeOrZero<uint8_t>(content); }

float StringVariable::floatValue() const { return FloatOrZero(content); }

bool StringVariable::boolValue() const {
  std::string_view s = Trim(content);
  if (s.size() != 4) return false;
  constexpr std::string_view word = "true";
  for (size_t i = 0; i < 4; ++i) {
    // Setting bit 0x20 lowers ASCII capitals, so "TRUE" and "True" match too.
    if ((s[i] | 0x20) != word[i]) return false;
  }
  return true;
}

engine::Vector3 StringVariable::vectorValue() const {
  if (mVectorValueInited) return mVectorValue;
  // Set before the pieces are counted, so text without exactly three keeps the initial vector and
  // is not split again.
  mVectorValueInited = true;
  auto pieces = SplitKeepingEmpty(content, ",");
  if (pieces.size() == 3) mVectorValue = {FloatOrZero(pieces[0]), FloatOrZero(pieces[1]), FloatOrZero(pieces[2])};
  return mVectorValue;
}

engine::Vector2 StringVariable::vectorValue2() const {
  if (mVector2ValueInited) return mVector2Value;
  mVector2ValueInited = true;
  auto pieces = SplitKeepingEmpty(content, ",");
  if (pieces.size() == 2) mVector2Value = {FloatOrZero(pieces[0]), FloatOrZero(pieces[1])};
  return mVector2Value;
}

std::vector<std::string> StringVariable::stringArrayValue() const {
  std::vector<std::string> out;
  for (std::string_view piece : SplitKeepingEmpty(content, ",-|")) out.emplace_back(piece);
  return out;
}

// "3-5" gives 3 and 5, and "-5" gives 0 and 5, because the minus separates. A piece of white space
// alone is not empty and throws.
std::vector<int32_t> StringVariable::intArr() const {
  std::vector<int32_t> out;
  for (std::string_view piece : SplitKeepingEmpty(content, ",-|")) {
    int32_t v = 0;
    WholeResult result = piece.empty() ? WholeResult::Ok : ParseWhole(piece, v);
    if (result == WholeResult::Format) {
      throw std::invalid_argument(fmt::format("StringVariable.intArr: \"{0}\" is not a whole number", piece));
    }
    if (result == WholeResult::Overflow) {
      throw std::out_of_range(fmt::format("StringVariable.intArr: \"{0}\" is outside 32 bits", piece));
    }
    out.push_back(v);
  }
  return out;
}

}  // namespace Vantor
