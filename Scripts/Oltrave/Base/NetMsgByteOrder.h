#pragma once
// Byte reversal of runs of fixed-width fields for the codec's big-endian arrays. The run is swapped
// with the widest byte shuffle the processor offers (chosen once, at the first call), so an array in
// the other byte order costs about as much as a copy; other processors take a plain loop.
#include <cstddef>
#include <cstdint>

namespace Pelmo::Framework {

class NetMsgByteOrder {
 public:
  // Copies count fields of width bytes (1, 2, 4 or 8) from src to dst, reversing each field's bytes.
  // dst may overlap src (an array read in place): the fields come out as src held them before.
  static void SwapRun(uint8_t* dst, const uint8_t* src, size_t count, size_t width);

  // The instruction set the runs use on this processor: "avx2", "ssse3" or "scalar".
  static const char* Kind();
};

}  // namespace Pelmo::Framework
