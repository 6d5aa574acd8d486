#pragma once
// The file stream of an XOR-protected bundle: every byte is XORed with a one-byte key on its way
// through Read and Write, so the engine reads the plain bundle while the file stays protected (it
// is never written out decoded).
#include <cstdint>
#include <string>

#include "Scripts/Oltrave/FileSystem/FileStream/FileStream.h"

namespace Vantor {

class AssetBundleEncryptStream : public FileStream {
 public:
  AssetBundleEncryptStream(uint8_t key, std::string path, FileMode mode, FileAccess access, FileShare share,
                           int bufferSize, bool useAsync);
  AssetBundleEncryptStream(uint8_t key, std::string path, FileMode mode);

  // The bytes read, from offset, come out XORed; the rest of array is untouched.
  int Read(std::span<uint8_t> array, int offset, int count) override;
  // Writes the bytes XORed, leaving the caller's array as it was.
  void Write(std::span<const uint8_t> array, int offset, int count) override;

 private:
  uint8_t key;
};

}  // namespace Vantor
