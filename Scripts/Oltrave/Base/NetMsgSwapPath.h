#pragma once
// The instruction sets NetMsgByteOrder's byte reversal can run on. NetMsgByteOrder takes the widest
// one the processor offers; the codec's tests and fuzzer run every one the processor can run, since
// on a given machine the choice alone would leave the narrower paths unexercised.
#include <cstddef>
#include <cstdint>

namespace Pelmo::Framework {

enum class NetMsgSwapPath { Scalar, Ssse3, Avx2 };

// Whether this processor can run the path (the scalar loop always).
bool CanRunSwapPath(NetMsgSwapPath path);

// "scalar", "ssse3" or "avx2".
const char* SwapPathName(NetMsgSwapPath path);

// NetMsgByteOrder::SwapRun on the given path; one the processor cannot run takes the scalar loop.
void SwapRunOn(NetMsgSwapPath path, uint8_t* dst, const uint8_t* src, size_t count, size_t width);

}  // namespace Pelmo::Framework
