#pragma once
// A bundle file opened for reading: one file (or a stretch of a larger file, or bytes in memory) of
// named assets of four kinds. Opening checks the header and the whole index against the bytes that
// are really there, so a truncated or malformed bundle is refused before anything is loaded.
// Nothing here logs: a failure leaves its reason in *error for the caller to log in its own words.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/BundleAssetInfo.h"
#include "engine/bundle/BundleAssetKind.h"

namespace engine {

class BundleSource;
class SeekableStream;

class BundleFile {
 public:
  static std::unique_ptr<BundleFile> Open(const std::filesystem::path& path,
                                          std::string* error = nullptr);
  // The bundle starts offset bytes into the file.
  static std::unique_ptr<BundleFile> OpenAt(const std::filesystem::path& path, uint64_t offset,
                                            std::string* error = nullptr);
  static std::unique_ptr<BundleFile> OpenMemory(std::vector<uint8_t> bytes,
                                                std::string* error = nullptr);
  // Reads lazily from the stream, which its owner keeps open until this bundle is closed.
  static std::unique_ptr<BundleFile> OpenStream(SeekableStream& stream,
                                                std::string* error = nullptr);
  ~BundleFile();
  BundleFile(const BundleFile&) = delete;
  BundleFile& operator=(const BundleFile&) = delete;

  // The file's path, "memory" or "stream", for messages.
  const std::string& Label() const { return label_; }
  bool IsOpen() const { return source_ != nullptr; }
  // Bytes of the bundle: header, index and data.
  uint64_t Size() const { return size_; }

  // Every asset, sorted by name and then kind.
  const std::vector<BundleAssetInfo>& Assets() const { return assets_; }
  // Names of the scene assets, sorted.
  std::vector<std::string> SceneNames() const;
  const BundleAssetInfo* Find(std::string_view name, BundleAssetKind kind) const;
  bool Contains(std::string_view name, BundleAssetKind kind) const;

  // A copy of the asset's bytes.
  std::optional<std::vector<uint8_t>> Load(std::string_view name, BundleAssetKind kind,
                                           std::string* error = nullptr);
  // The asset's bytes, valid until Close (or destruction). A bundle in memory hands out a view of
  // its buffer; a bundle on disk reads the asset once and keeps it.
  std::optional<std::span<const uint8_t>> LoadView(std::string_view name, BundleAssetKind kind,
                                                   std::string* error = nullptr);

  // Releases the file, the buffer and every loaded asset; later loads fail.
  void Close();

 private:
  BundleFile(std::unique_ptr<BundleSource> source, std::string label);
  static std::unique_ptr<BundleFile> OpenSource(std::unique_ptr<BundleSource> source,
                                                std::string label, std::string* error);
  bool ReadIndex(std::string* error);
  const BundleAssetInfo* FindForLoad(std::string_view name, BundleAssetKind kind,
                                     std::string* error) const;
  bool ReadAsset(const BundleAssetInfo& asset, uint8_t* out, std::string* error) const;

  std::unique_ptr<BundleSource> source_;
  std::string label_;
  uint64_t size_ = 0;
  uint64_t dataStart_ = 0;
  std::vector<BundleAssetInfo> assets_;
  std::map<size_t, std::vector<uint8_t>> loaded_;  // asset index -> bytes, for disk bundles
};

}  // namespace engine
