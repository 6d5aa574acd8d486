// Stages: Hash (the digest file: it is small and says whether the saved manifest is still the one
// the server means; with no saved manifest of the version, the manifest is asked for beside it),
// Manifest (skipped when a saved manifest has that digest), Work (on a worker
// thread: digest, parse, saving, then the check of the cache files the package did not know yet).
// Saving happens before the check: manifest and digest, then the active version, each written
// atomically.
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
  early_.reset();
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
    // Already the active version: nothing to fetch, and nothing to write when it is saved as such.
    const bool written = package_->cache_.ReadActiveVersion() == version_ || package_->cache_.WriteActiveVersion(version_);
    if (!written) return Refuse("the active version cannot be saved");
    return Succeed();
  }
  fetch_ = Fetch(*ManifestFiles::HashFileName(package_->name(), version_), kMaxHashFileSize);
  // Without a saved manifest of this version the digest cannot spare the manifest's fetch: both go
  // out at once.
  if (!saved) early_ = Fetch(*ManifestFiles::ManifestFileName(package_->name(), version_), Manifest::kMaxJsonSize);
}

std::unique_ptr<TextFetch> VersionActivation::Fetch(const std::string& fileName, uint64_t maxBytes) const {
  auto& remote = *package_->options_.remote;
  return std::make_unique<TextFetch>(
      std::vector<std::string>{remote.GetRemoteMainURL(fileName), remote.GetRemoteFallbackURL(fileName)},
      timeoutSeconds_, maxBytes);
}

void VersionActivation::Step() {
  if (!package_->isAlive()) return Refuse("the package was removed");
  if (stage_ == Stage::Work) {
    if (!work_->finished()) return;
    return End();
  }
  while (fetch_->Poll()) {
    if (!fetch_->succeeded()) return Refuse(fetch_->error());
    if (stage_ == Stage::Manifest) return StartWork(fetch_->TakeBody());
    TakeHash();
    // The manifest asked for beside the digest may have arrived with it: take it in this frame.
    if (stage_ != Stage::Manifest || isDone()) return;
  }
}

void VersionActivation::TakeHash() {
  std::string error;
  auto hash = ManifestFiles::ParseHashText(fetch_->body(), &error);
  if (!hash) return Refuse(error);
  hash_ = *hash;
  fetch_.reset();
  if (package_->cache_.ReadManifestHash(version_) == hash_) return StartWork(std::nullopt);
  FetchManifest();
}

void VersionActivation::FetchManifest() {
  stage_ = Stage::Manifest;
  fetch_ = early_ ? std::move(early_) : Fetch(*ManifestFiles::ManifestFileName(package_->name(), version_), Manifest::kMaxJsonSize);
}

// No json: the saved manifest with the published digest is to be used.
void VersionActivation::StartWork(std::optional<std::string> json) {
  fetch_.reset();
  fromCache_ = !json;
  stage_ = Stage::Work;
  ManifestWork::Input input{package_->cache_, version_, std::move(json), hash_, package_->content_.keepExtension(),
                            package_->content_.cachedNames(), package_->checkLevel_};
  work_ = std::make_unique<ManifestWork>(std::move(input));
}

void VersionActivation::End() {
  ManifestWork::Output output = work_->Take();
  work_.reset();
  if (!output.error.empty() && fromCache_) {
    ManagerLog::Info(fmt::format("package {}: {}; fetching it again", NameCheck::Quote(package_->name()), output.error));
    return FetchManifest();
  }
  if (!output.error.empty()) return Refuse(output.error);
  if (output.fromCache)
    ManagerLog::Info(fmt::format("package {}: manifest of version {} taken from the cache",
                                 NameCheck::Quote(package_->name()), NameCheck::Quote(version_)));
  PackageContent& content = package_->content_;
  std::set<std::string> cached = std::move(output.check.passed);
  for (const ManifestBundle& bundle : output.manifest->bundles) {
    const std::string name = content.CacheName(bundle);
    if (content.IsCached(name)) cached.insert(name);
  }
  content.Use(output.manifest, std::move(cached));
  ManagerLog::Info(fmt::format("package {} is at version {}", NameCheck::Quote(package_->name()), NameCheck::Quote(version_)));
  Succeed();
}

}  // namespace kessa
