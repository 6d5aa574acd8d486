#pragma once
// The handle of a raw file of a package: a file kept as it is (a code image, a sound), read whole
// as bytes or as text from the cache or the shipped folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/kessa/LoadHandle.h"

namespace kessa {

class RawFileLoad final : public LoadHandle {
 public:
  RawFileLoad(std::string package, std::string location)
      : LoadHandle(std::move(package), std::move(location)) {}

  // The file's bytes or text; nullopt unless the handle is valid and done, or when the file
  // cannot be read (logged).
  std::optional<std::vector<uint8_t>> bytes() const;
  std::optional<std::string> text() const;
  const std::filesystem::path& path() const { return path_; }

  void SetPath(std::filesystem::path path) { path_ = std::move(path); }

 private:
  bool Readable() const;
  std::filesystem::path path_;
};

}  // namespace kessa
