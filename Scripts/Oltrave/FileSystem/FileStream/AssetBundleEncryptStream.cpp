/*
 * Applies the same one-byte XOR around the base stream's Read and Write; XOR undoes itself, so
 * bytes written with a key read back unchanged with that key.
 */
#include "Scripts/Oltrave/FileSystem/FileStream/AssetBundleEncryptStream.h"

#include <vector>

namespace Vantor {

AssetBundleEncryptStream::AssetBundleEncryptStream(uint8_t key, std::string path, FileMode mode, FileAccess access,
                                                   FileShare share, int bufferSize, bool useAsync)
    : FileStream(std::move(path), mode, access, share, bufferSize, useAsync), key(key) {}

AssetBundleEncryptStream::AssetBundleEncryptStream(uint8_t key, std::string path, FileMode mode)
    : FileStream(std::move(path), mode), key(key) {}

int AssetBundleEncryptStream::Read(std::span<uint8_t> array, int offset, int count) {
  int read = FileStream::Read(array, offset, count);
  // With offset 4 and 3 bytes read, array[4] to array[6] change.
  for (int i = 0; i < read; ++i) array[static_cast<size_t>(offset + i)] ^= key;
  return read;
}

void AssetBundleEncryptStream::Write(std::span<const uint8_t> array, int offset, int count) {
  // Checked here because the copy below uses the range before the base Write can test it.
  CheckRange(array.size(), offset, count);
  std::vector<uint8_t> coded(array.begin() + offset, array.begin() + offset + count);
  for (uint8_t& byte : coded) byte ^= key;
  FileStream::Write(coded, 0, count);
}

}  // namespace Vantor
