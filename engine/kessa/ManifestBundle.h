#pragma once
// One bundle of a package manifest: a file of the package with its size, content digest, download
// tags and the bundles it needs loaded first. A raw bundle is a plain file, not a bundle file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kessa {

struct ManifestBundle {
  std::string name;    // the bundle's own name in the package
  uint64_t size = 0;   // bytes of the file
  std::string sha256;  // 64 lower-case hex digits of the file's content
  std::vector<std::string> tags;
  std::vector<size_t> dependencies;  // indices into Manifest::bundles
  bool raw = false;
  std::string extension;  // without the dot, may be empty: "bundle", "rawfile", "wav"

  friend bool operator==(const ManifestBundle&, const ManifestBundle&) = default;
};

}  // namespace kessa
