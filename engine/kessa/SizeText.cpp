// The figure is bytes / 1024^k, kept as the exact fraction bytes / 2^(10k). Scaled by 10^digits it is
// rounded once, halves to even, in 128-bit integers: bytes < 2^64 and 10^digits < 2^60 keep the
// product below 2^124.
#include "engine/kessa/SizeText.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kessa {
namespace {

using u128 = unsigned __int128;

constexpr std::array<std::string_view, 6> kUnits{"B", "KB", "MB", "GB", "TB", "PB"};

u128 PowerOfTen(int exponent) {
  u128 value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

std::string Decimal(u128 value) {
  if (value == 0) return "0";
  std::string text;
  for (; value > 0; value /= 10) text.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
  std::reverse(text.begin(), text.end());
  return text;
}

// Rounds numerator / denominator to a whole number, halves to the even neighbour.
u128 RoundHalfEven(u128 numerator, u128 denominator, bool* exact) {
  u128 quotient = numerator / denominator;
  u128 remainder = numerator % denominator;
  *exact = remainder == 0;
  u128 twice = remainder * 2;  // remainder < denominator <= 2^50, no overflow
  if (twice > denominator || (twice == denominator && quotient % 2 == 1)) ++quotient;
  return quotient;
}

}  // namespace

std::string SizeText::FormatUnsigned(uint64_t bytes, int digits) {
  digits = std::clamp(digits, 0, kMaxDigits);
  size_t unit = 0;
  u128 denominator = 1;
  while (unit + 1 < kUnits.size() && bytes / denominator >= 1024) {
    denominator *= 1024;
    ++unit;
  }
  const u128 scale = PowerOfTen(digits);
  bool exact = false;
  u128 scaled = RoundHalfEven(u128{bytes} * scale, denominator, &exact);
  std::string whole = Decimal(scaled / scale);
  std::string fraction = Decimal(scaled % scale);
  fraction.insert(0, static_cast<size_t>(digits) - std::min(fraction.size(), size_t(digits)), '0');
  if (digits == 0) fraction.clear();
  if (exact) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  std::string text = fraction.empty() ? whole : whole + "." + fraction;
  return text + std::string(kUnits[unit]);
}

std::string SizeText::Format(int64_t bytes, int digits) {
  if (bytes >= 0) return FormatUnsigned(static_cast<uint64_t>(bytes), digits);
  const uint64_t magnitude = ~static_cast<uint64_t>(bytes) + 1;  // also right for INT64_MIN
  return "-" + FormatUnsigned(magnitude, digits);
}

}  // namespace kessa
