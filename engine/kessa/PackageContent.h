#pragma once
// What a package holds now: its loaded manifest and, for each of the manifest's bundles, whether a
// verified copy is in the cache or the file ships with the application, so where to read it.
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kessa/Manifest.h"
#include "engine/kessa/PackageCache.h"
#include "engine/kessa/ShippedFileQuery.h"

namespace kessa {

class PackageContent {
 public:
  PackageContent(const PackageCache& cache, std::filesystem::path shippedFolder);

  void SetShippedQuery(std::shared_ptr<ShippedFileQuery> query) { shipped_ = std::move(query); }
  void SetKeepExtension(bool keep) { keepExtension_ = keep; }
  bool keepExtension() const { return keepExtension_; }

  // Takes a manifest that passed every check, with the cache files that passed the boot check.
  void Use(std::shared_ptr<const Manifest> manifest, std::set<std::string> cached);
  const Manifest* manifest() const { return manifest_.get(); }
  const std::shared_ptr<const Manifest>& shared() const { return manifest_; }
  bool loaded() const { return manifest_ != nullptr; }

  // The file name of a bundle in the cache, and on the server (and in the shipped folder).
  std::string CacheName(const ManifestBundle& bundle) const;
  std::string ServerName(const ManifestBundle& bundle) const;

  bool IsCached(std::string_view cacheName) const { return cached_.count(std::string(cacheName)) > 0; }
  bool IsShipped(const ManifestBundle& bundle) const;
  bool IsLocal(size_t bundle) const;
  // The cache copy, else the shipped file; nullopt when the bundle is on neither.
  std::optional<std::filesystem::path> LocalPath(size_t bundle) const;

  const std::set<std::string>& cachedNames() const { return cached_; }
  void MarkCached(const std::string& cacheName) { cached_.insert(cacheName); }
  void MarkMissing(const std::string& cacheName) { cached_.erase(cacheName); }

  // The bundles of the list that are neither cached nor shipped, each once, in list order.
  std::vector<size_t> Missing(const std::vector<size_t>& bundles) const;
  std::vector<size_t> AllBundles() const;
  // The cache names of every bundle of the manifest.
  std::set<std::string> ListedCacheNames() const;

 private:
  const PackageCache& cache_;
  std::filesystem::path shippedFolder_;
  std::shared_ptr<ShippedFileQuery> shipped_;
  bool keepExtension_ = false;
  std::shared_ptr<const Manifest> manifest_;
  std::set<std::string> cached_;
};

}  // namespace kessa
