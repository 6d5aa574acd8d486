/*
 * Tells where each bundle of the current manifest can be read, or that it has to be downloaded.
 * Use installs a manifest together with the names already cached, and the lookups answer from that
 * pair. The cached set is consulted without a look at the disk, so code that adds or deletes a
 * cache file has to call MarkCached or MarkMissing.
 */
#include "engine/kessa/PackageContent.h"

#include "engine/io/Files.h"
#include "engine/kessa/ManifestFiles.h"

namespace kessa {

// The cache is held by reference and must outlive this object.
PackageContent::PackageContent(const PackageCache& cache, std::filesystem::path shippedFolder)
    : cache_(cache), shippedFolder_(std::move(shippedFolder)) {}

void PackageContent::Use(std::shared_ptr<const Manifest> manifest, std::set<std::string> cached) {
  manifest_ = std::move(manifest);
  cached_ = std::move(cached);
}

// A manifest that passed its checks names every bundle by a sound digest and extension, so the
// builders below always give a name.
std::string PackageContent::CacheName(const ManifestBundle& bundle) const {
  return ManifestFiles::BundleFileName(bundle, keepExtension_).value_or(bundle.sha256);
}

std::string PackageContent::ServerName(const ManifestBundle& bundle) const {
  // Follows the manifest's own flag, not keepExtension_, so a bundle's server name and cache name
  // can differ.
  const bool keep = manifest_ && manifest_->keepExtension;
  return ManifestFiles::BundleFileName(bundle, keep).value_or(bundle.sha256);
}

bool PackageContent::IsShipped(const ManifestBundle& bundle) const {
  return shipped_ && shipped_->IsShipped(cache_.package(), ServerName(bundle));
}

bool PackageContent::IsLocal(size_t bundle) const { return LocalPath(bundle).has_value(); }

std::optional<std::filesystem::path> PackageContent::LocalPath(size_t index) const {
  if (!manifest_ || index >= manifest_->bundles.size()) return std::nullopt;
  const ManifestBundle& bundle = manifest_->bundles[index];
  const std::string cacheName = CacheName(bundle);
  if (IsCached(cacheName)) return cache_.FilePath(cacheName);
  if (!IsShipped(bundle)) return std::nullopt;
  std::filesystem::path shipped = shippedFolder_ / ManifestFiles::kShippedRootName / cache_.package() / ServerName(bundle);
  // The query's yes is not enough: the file must also exist in the shipped folder.
  if (!engine::files::IsFile(shipped)) return std::nullopt;
  return shipped;
}

std::vector<size_t> PackageContent::Missing(const std::vector<size_t>& bundles) const {
  std::vector<size_t> missing;
  std::set<size_t> seen;
  for (size_t index : bundles) {
    if (!seen.insert(index).second) continue;
    // For the list 2, 5, 2 with only 5 local the result is 2. An index past the manifest's end has
    // no local path and is listed too.
    if (!IsLocal(index)) missing.push_back(index);
  }
  return missing;
}

std::vector<size_t> PackageContent::AllBundles() const {
  std::vector<size_t> all;
  if (!manifest_) return all;
  for (size_t i = 0; i < manifest_->bundles.size(); ++i) all.push_back(i);
  return all;
}

std::set<std::string> PackageContent::ListedCacheNames() const {
  std::set<std::string> names;
  if (!manifest_) return names;
  for (const ManifestBundle& bundle : manifest_->bundles) names.insert(CacheName(bundle));
  return names;
}

}  // namespace kessa
