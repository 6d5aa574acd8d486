#pragma once
// Where a bundle's bytes come from: bytes in memory, a file read from a byte offset on (the bundle
// may sit inside a larger file), or a seekable stream that its owner keeps open. Reads are
// bounds-checked against what is there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SeekableStream;

class BundleSource {
 public:
  static std::unique_ptr<BundleSource> FromFile(const std::filesystem::path& path, uint64_t offset,
                                                std::string* error);
  static std::unique_ptr<BundleSource> FromMemory(std::vector<uint8_t> bytes);
  // Not owned: the stream must stay open until the source is gone.
  static std::unique_ptr<BundleSource> FromStream(SeekableStream& stream, std::string* error);
  ~BundleSource();
  BundleSource(const BundleSource&) = delete;
  BundleSource& operator=(const BundleSource&) = delete;

  // Bytes from the bundle's start to the end of the file or buffer.
  uint64_t Size() const { return size_; }
  // Copies count bytes from position (relative to the bundle's start); false when they are not
  // all there (out of range, or the file shrank, or a read error).
  bool Read(uint64_t position, uint8_t* out, size_t count) const;
  // The bytes from the bundle's start when they are in memory, else nullptr.
  const uint8_t* Memory() const { return fd_ < 0 && !stream_ ? memory_.data() : nullptr; }

 private:
  BundleSource() = default;
  bool ReadStream(uint64_t position, uint8_t* out, size_t count) const;

  int fd_ = -1;
  uint64_t base_ = 0;
  uint64_t size_ = 0;
  std::vector<uint8_t> memory_;
  SeekableStream* stream_ = nullptr;
};

}  // namespace engine
