#pragma once
// The byte-size text shown to players: a byte count in the largest unit of 1024 (B, KB, MB, GB, TB,
// PB) that keeps the figure at least 1, with exact decimal arithmetic and at most `digits` decimals,
// halves rounded to even. An exact figure is written as short as it is ("1.5KB"); a rounded one keeps
// all its decimals ("1.10MB").
#include <cstdint>
#include <string>

namespace kessa {

class SizeText {
 public:
  static constexpr int kMaxDigits = 18;

  // digits outside 0..kMaxDigits is clamped into that range; a negative count is written with a
  // leading "-".
  static std::string Format(int64_t bytes, int digits = 2);
  static std::string FormatUnsigned(uint64_t bytes, int digits = 2);
};

}  // namespace kessa
