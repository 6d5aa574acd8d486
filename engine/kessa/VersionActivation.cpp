// Stages: Hash (the digest file, always fetched: it is small and says whether the saved manifest is
// still the one the server means), Manifest (skipped when a saved manifest has that digest), Check
// (the cache files the package did not know yet, on a worker thread). Saving happens before the
// check: manifest and digest, then the active version, each written atomically.
#include "engine/kessa/VersionActivation.h"

#include <fmt/format.h>

#include "engine/kessa/ManagerLog.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/kessa/NameCheck.h"
#include "engine/kessa/Package.h"

namespace kessa {
namespace {

constexpr uint64_t kMaxHashFileSize = 4096;

}  // namespace

VersionActivation::VersionActivation(std::shared_ptr<Package> package, std::string version, int timeoutSeconds)
    : package_(std::move(package)), version_(std::move(version)), timeoutSeconds_(timeoutSeconds) {}

void VersionActivation::Refuse(const std::string& why) {
  Fail(fmt::format("package {}: update to version {} failed: {}", NameCheck::Quote(package_->name()),
                   NameCheck::Quote(version_), why));
}

void VersionActivation::Begin() {
  if (version_.empty()) return Refuse("the version is empty");
  if (std::string problem = NameCheck::Problem(version_); !problem.empty()) return Refuse("the version " + problem);
  if (!package_->isAlive()) return Refuse("the package was removed");
  if (!package_->options_.remote) return Refuse("the package has no remote address provider; set it up first");
  const bool saved = package_->cache_.ReadManifestHash(version_).has_value();
  if (saved && package_->manifest() && package_->manifest()->version == version_) {
    if (!package_->cache_.WriteActiveVersion(version_)) return Refuse("the active version cannot be saved");
    return Succeed();  // already the active version: nothing to fetch
  }
  fetch_ = Fetch(*ManifestFiles::HashFileName(package_->name(), version_), kMaxHashFileSize);
}

std::unique_ptr<TextFetch> VersionActivation::Fetch(const std::string& fileName, uint64_t maxBytes) const {
  auto& remote = *package_->options_.remote;
  return std::make_unique<TextFetch>(
      std::vector<std::string>{remote.GetRemoteMainURL(fileName), remote.GetRemoteFallbackURL(fileName)},
      timeoutSeconds_, maxBytes);
}

void VersionActivation::Step() {
  if (!package_->isAlive()) return Refuse("the package was removed");
  if (stage_ == Stage::Check) {
    if (!check_->finished()) return;
    return End();
  }
  if (!fetch_->Poll()) return;
  if (!fetch_->succeeded()) return Refuse(fetch_->error());
  if (stage_ == Stage::Hash) return TakeHash();
  TakeManifest();
}

void VersionActivation::TakeHash() {
  std::string error;
  auto hash = ManifestFiles::ParseHashText(fetch_->body(), &error);
  if (!hash) return Refuse(error);
  hash_ = *hash;
  if (package_->cache_.ReadManifestHash(version_) == hash_) {
    std::string why;
    if (auto saved = package_->cache_.ReadManifest(version_, &why)) {
      ManagerLog::Info(fmt::format("package {}: manifest of version {} taken from the cache",
                                   NameCheck::Quote(package_->name()), NameCheck::Quote(version_)));
      return Adopt(std::move(*saved), "");
    }
  }
  stage_ = Stage::Manifest;
  fetch_ = Fetch(*ManifestFiles::ManifestFileName(package_->name(), version_), Manifest::kMaxJsonSize);
}

void VersionActivation::TakeManifest() {
  const std::string& json = fetch_->body();
  const std::string digest = ManifestDigest::Sha256Hex(json);
  if (digest != hash_) return Refuse(fmt::format("the manifest's SHA-256 {} is not the published {}", digest, hash_));
  std::string error;
  auto manifest = Manifest::Parse(json, &error);
  if (!manifest) return Refuse(error);
  if (manifest->package != package_->name())
    return Refuse("the manifest belongs to package " + NameCheck::Quote(manifest->package));
  if (manifest->version != version_) return Refuse("the manifest is of version " + NameCheck::Quote(manifest->version));
  Adopt(std::move(*manifest), json);
}

// json is empty when the manifest came from the cache (it is saved already).
void VersionActivation::Adopt(Manifest manifest, const std::string& json) {
  if (!json.empty() && !package_->cache_.SaveManifest(version_, json, hash_))
    return Refuse("the manifest cannot be saved in the cache folder");
  fetch_.reset();  // json may be its body
  if (!package_->cache_.WriteActiveVersion(version_)) return Refuse("the active version cannot be saved");
  manifest_ = std::make_shared<const Manifest>(std::move(manifest));
  stage_ = Stage::Check;
  check_ = std::make_unique<CacheCheck>(package_->CheckEntries(*manifest_, package_->content_.cachedNames()),
                                        package_->checkLevel_);
}

void VersionActivation::End() {
  CacheCheck::Result result = check_->Take();
  PackageContent& content = package_->content_;
  std::set<std::string> cached = std::move(result.passed);
  for (const ManifestBundle& bundle : manifest_->bundles) {
    const std::string name = content.CacheName(bundle);
    if (content.IsCached(name)) cached.insert(name);
  }
  content.Use(manifest_, std::move(cached));
  ManagerLog::Info(fmt::format("package {} is at version {}", NameCheck::Quote(package_->name()), NameCheck::Quote(version_)));
  Succeed();
}

}  // namespace kessa
