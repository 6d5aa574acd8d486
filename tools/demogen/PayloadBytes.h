#pragma once
// Deterministic pseudo-random bytes for generated demo content: each stream is seeded from a name
// (so a file's bytes depend on its name alone, never on the order of generation) and runs a fast
// generator whose output does not compress, so sizes on the wire are what the manifest says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace demogen {

class PayloadBytes {
 public:
  explicit PayloadBytes(std::string_view seedName);

  uint64_t Next();
  // A number in [0, 1).
  double Fraction();
  // size bytes, written little-endian from successive numbers.
  std::string Bytes(size_t size);

  // The bytes of the stream named seedName, from its start.
  static std::string Make(std::string_view seedName, size_t size);

 private:
  uint64_t state_[4];
};

}  // namespace demogen
