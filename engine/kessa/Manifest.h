#pragma once
// The manifest of one package version: its bundles (files with size, digest, tags, dependencies)
// and its assets (location, bundle, type), read from and written as JSON. Parsing is strict: a
// manifest that fails any check is refused whole, with one error text that names the first fault.
// Lookups by location, bundle name and tag go through hash maps built once per manifest (Parse
// builds them; code that edits a parsed manifest calls BuildIndex again).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/kessa/ManifestAsset.h"
#include "engine/kessa/ManifestBundle.h"

namespace kessa {

class Manifest {
 public:
  static constexpr int kFormat = 1;
  static constexpr uint64_t kMaxBundleSize = uint64_t{16} << 30;  // 16 GiB
  static constexpr size_t kMaxBundles = 100000;
  static constexpr size_t kMaxAssets = 1000000;
  static constexpr size_t kMaxTagsPerBundle = 64;
  static constexpr size_t kMaxDependenciesPerBundle = 10000;
  static constexpr size_t kMaxJsonSize = size_t{256} << 20;

  std::string package;
  std::string version;
  bool keepExtension = false;  // the server names bundle files with their extension
  std::vector<ManifestBundle> bundles;
  std::vector<ManifestAsset> assets;

  // nullopt (and the reason in *error) unless the text is a manifest that passes every check.
  static std::optional<Manifest> Parse(std::string_view json, std::string* error = nullptr);

  // Indented JSON with sorted keys and a final line feed: the same manifest, the same bytes.
  std::string ToJson() const;

  // The first fault of this manifest as "<field> <problem>", or the empty text when it is sound.
  std::string Problem() const;

  // (Re)builds the lookup maps of the lists whose length changed since they were built.
  void BuildIndex();

  const ManifestAsset* FindAsset(std::string_view location) const;
  std::optional<size_t> FindBundle(std::string_view name) const;

  // The bundle and everything it needs, directly or not; each once, dependencies before the
  // bundles that need them, the bundle itself last. Empty for an index out of range.
  std::vector<size_t> DependencyClosure(size_t bundle) const;

  // Indices of the bundles that carry at least one of the tags, in manifest order.
  std::vector<size_t> BundlesWithTags(const std::vector<std::string>& tags) const;

  uint64_t TotalSize() const;

  friend bool operator==(const Manifest&, const Manifest&) = default;

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  template <class T>
  using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
  // Derived from the lists: no part of a manifest's value, so equal whatever they hold.
  struct Index {
    size_t assetCount = SIZE_MAX;  // the lengths the maps were built for
    size_t bundleCount = SIZE_MAX;
    TextMap<size_t> assets;   // location -> index of its first asset
    TextMap<size_t> bundles;  // name -> index of its first bundle
    TextMap<std::vector<size_t>> tags;  // tag -> bundles that carry it, in manifest order
    friend bool operator==(const Index&, const Index&) { return true; }
  };
  bool AssetsIndexed() const { return index_.assetCount == assets.size(); }
  bool BundlesIndexed() const { return index_.bundleCount == bundles.size(); }

  Index index_;
};

}  // namespace kessa
