// Field codec: a 64-field message written and read (with the allocations it makes), and 16 KiB arrays
// of 2-, 4- and 8-byte values written and read in both byte orders beside a plain memcpy of the same
// 16 KiB, so one run shows the little-endian path, the big-endian path and a copy side by side. The
// label names the instruction set the big-endian swaps use on this processor.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Scripts/Oltrave/Base/NetMsgByteOrder.h"
#include "Scripts/Oltrave/Base/NetMsgUtil.h"

using Pelmo::Framework::NetMsgByteOrder;
using Pelmo::Framework::NetMsgUtil;


namespace {

constexpr int kArrayCount = 4096;
// 4096 four-byte values make 16384 bytes. The array benchmarks all move this same total whatever
// their element width, so their byte rates compare directly with the memcpy.
constexpr size_t kArrayBytes = kArrayCount * sizeof(int32_t);

// 64 fields cycling through eight types of every width, so most of them need an alignment gap.
void WriteMessage(std::span<uint8_t> buf, int32_t& offset, int seed) {
  // Each round writes eight fields, 64 in all. ReadMessage has to ask for the same types with the
  // same flags in the same order, because the running offset is the only thing that says where a
  // field starts.
  for (int i = 0; i < 8; ++i) {
    NetMsgUtil::ValueToBytes<uint8_t>(uint8_t(seed + i), buf, offset, false);
    NetMsgUtil::ValueToBytes<int32_t>(seed * i, buf, offset, false);
    NetMsgUtil::ValueToBytes<int16_t>(int16_t(i), buf, offset, true);
    // Widened before the shift, so a seed of 4096 gives 2^32 instead of overflowing an int.
    NetMsgUtil::ValueToBytes<int64_t>(int64_t(seed) << 20, buf, offset, false);
    NetMsgUtil::ValueToBytes<bool>(i & 1, buf, offset, false);
    NetMsgUtil::ValueToBytes<double>(seed * 0.5, buf, offset, true);
    NetMsgUtil::ValueToBytes<char16_t>(u'鱼', buf, offset, false);
    NetMsgUtil::ValueToBytes<float>(float(i), buf, offset, false);
  }
}

// Summing every field gives the caller one result that depends on all 64 reads, so none can be
// optimized away as unused.
int64_t ReadMessage(std::span<const uint8_t> buf, int32_t& offset) {
  int64_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    sum += NetMsgUtil::BytesToValue<uint8_t>(buf, offset, false);
    sum += NetMsgUtil::BytesToValue<int32_t>(buf, offset, false);
    sum += NetMsgUtil::BytesToValue<int16_t>(buf, offset, true);
    sum += NetMsgUtil::BytesToValue<int64_t>(buf, offset, false);
    sum += NetMsgUtil::BytesToValue<bool>(buf, offset, false);
    // Truncated before the addition, which keeps the sum in integers: seed 3 was written as 1.5
    // and adds 1.
    sum += int64_t(NetMsgUtil::BytesToValue<double>(buf, offset, true));
    sum += NetMsgUtil::BytesToValue<char16_t>(buf, offset, false);
    sum += int64_t(NetMsgUtil::BytesToValue<float>(buf, offset, false));
  }
  return sum;
}

void BM_Message64Fields(benchmark::State& state) {
  // With each field aligned to its own size, a round takes 48 bytes and eight rounds take 384, so
  // 512 is enough.
  std::vector<uint8_t> buf(512);
  int seed = 1;
  // Read after the buffer exists, so its own allocation is not counted.
  long before = gAllocations.load();
  for (auto _ : state) {
    int32_t offset = 0;
    WriteMessage(buf, offset, seed++);
    // Writing moved the offset to the end of the message; reading must start from the front again.
    offset = 0;
    benchmark::DoNotOptimize(ReadMessage(buf, offset));
  }
  long allocations = gAllocations.load() - before;
  // 128 is 64 fields written plus 64 read per iteration.
  state.counters["allocs_per_field"] = double(allocations) / double(state.iterations() * 128);
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_Message64Fields);

std::vector<int32_t> Ints() {
  std::vector<int32_t> v(kArrayCount);
  // The unsigned factor makes the product wrap modulo 2^32 instead of overflowing a signed int: i
  // = 1 is stored as -1640531535.
  for (int i = 0; i < kArrayCount; ++i) v[i] = i * 2654435761u;
  return v;
}

void BM_Memcpy16KiB(benchmark::State& state) {
  std::vector<int32_t> src = Ints();
  std::vector<uint8_t> dst(kArrayBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kArrayBytes);
    benchmark::DoNotOptimize(dst.data());
    // Makes the compiler treat the copied bytes as observed, so it cannot drop the repeated
    // copies.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kArrayBytes));
}
BENCHMARK(BM_Memcpy16KiB);

template <class T>
std::vector<T> Values() {
  // 8192, 4096 or 2048 elements for 2-, 4- and 8-byte types.
  std::vector<T> v(kArrayBytes / sizeof(T));
  // The 64-bit product wraps and T keeps its low bits: for int16_t, i = 1 gives 0x7C15, or 31765.
  for (size_t i = 0; i < v.size(); ++i) v[i] = T(uint64_t(i) * 0x9E3779B97F4A7C15ull);
  return v;
}

template <class T>
void BM_ArrayWrite(benchmark::State& state) {
  bool big = state.range(0);
  std::vector<T> src = Values<T>();
  std::vector<uint8_t> dst(kArrayBytes);
  for (auto _ : state) {
    // The buffer holds exactly one array, so every iteration has to start again at 0.
    int32_t offset = 0;
    NetMsgUtil::ValueArrToBytes<T>(src, dst, int32_t(src.size()), offset, big);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kArrayBytes));
  state.SetLabel(big ? NetMsgByteOrder::Kind() : "copy");
}
BENCHMARK(BM_ArrayWrite<int16_t>)->ArgName("big_endian")->Arg(0)->Arg(1);
BENCHMARK(BM_ArrayWrite<int32_t>)->ArgName("big_endian")->Arg(0)->Arg(1);
BENCHMARK(BM_ArrayWrite<int64_t>)->ArgName("big_endian")->Arg(0)->Arg(1);

template <class T>
void BM_ArrayReadIntoSpan(benchmark::State& state) {
  bool big = state.range(0);
  std::vector<T> src = Values<T>();
  std::vector<uint8_t> bytes(kArrayBytes);
  // Both runs read bytes laid out in the machine's own order. Only the time matters here; the
  // values read are not compared with src.
  std::memcpy(bytes.data(), src.data(), kArrayBytes);
  // Allocated once outside the loop, so the timing leaves out the allocation that
  // BM_IntArrayReadNewVector includes.
  std::vector<T> target(src.size());
  for (auto _ : state) {
    int32_t offset = 0;
    NetMsgUtil::BytesToValueArr<T>(bytes, std::span<T>(target), int32_t(target.size()), offset, big);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kArrayBytes));
  state.SetLabel(big ? NetMsgByteOrder::Kind() : "copy");
}
BENCHMARK(BM_ArrayReadIntoSpan<int16_t>)->ArgName("big_endian")->Arg(0)->Arg(1);
BENCHMARK(BM_ArrayReadIntoSpan<int32_t>)->ArgName("big_endian")->Arg(0)->Arg(1);
BENCHMARK(BM_ArrayReadIntoSpan<int64_t>)->ArgName("big_endian")->Arg(0)->Arg(1);

void BM_IntArrayReadNewVector(benchmark::State& state) {
  // Four bytes of 7 read as 0x07070707 in either byte order.
  std::vector<uint8_t> bytes(kArrayBytes, 7);
  for (auto _ : state) {
    int32_t offset = 0;
    // A new vector is returned and destroyed in each iteration, so its allocation and release are
    // part of the measured time.
    std::vector<int32_t> v = NetMsgUtil::BytesToValueArr<int32_t>(bytes, kArrayCount, offset, false);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kArrayBytes));
}
BENCHMARK(BM_IntArrayReadNewVector);

}  // namespace

BENCHMARK_MAIN();
