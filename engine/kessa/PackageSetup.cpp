/*
 * Gives a package the manifest it starts with and marks it as set up. Begin tries the saved active
 * version, then the shipped manifest, and starts a CacheCheck when there are entries to check;
 * Step polls that check, and End hands the manifest and the names that passed to the package's
 * content. With no manifest or no entries, Begin calls End itself, so the operation is over before
 * any Step.
 */
#include "engine/kessa/PackageSetup.h"

#include <fmt/format.h>

#include <optional>

#include "engine/io/Files.h"
#include "engine/kessa/ManagerLog.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/kessa/NameCheck.h"
#include "engine/kessa/Package.h"

namespace kessa {
namespace {

constexpr uint64_t kMaxSmallFileSize = 4096;

// The size is asked before the read, so a file above the limit is never loaded: 4096 bytes still
// pass, 4097 do not.
std::optional<std::string> ReadSmall(const std::filesystem::path& path) {
  auto size = engine::files::FileSize(path);
  if (!size || *size > kMaxSmallFileSize) return std::nullopt;
  return engine::files::ReadText(path);
}

// The manifest that ships with the application, so that a first start without a network still
// finds the shipped content. nullopt (with the reason in *error) when there is none or it is unsound.
std::optional<Manifest> ReadShippedManifest(const std::string& package, const std::filesystem::path& shipped,
                                            std::string* error) {
  const auto folder = shipped / ManifestFiles::kShippedRootName / package;
  auto versionText = ReadSmall(folder / *ManifestFiles::VersionFileName(package));
  // *error stays untouched here, so Begin logs nothing: shipping no manifest for a package is an
  // ordinary case.
  if (!versionText) return std::nullopt;
  auto version = ManifestFiles::ParseVersionText(*versionText, error);
  if (!version) return std::nullopt;
  auto hashText = ReadSmall(folder / *ManifestFiles::HashFileName(package, *version));
  auto hash = hashText ? ManifestFiles::ParseHashText(*hashText, error) : std::nullopt;
  auto json = engine::files::ReadText(folder / *ManifestFiles::ManifestFileName(package, *version));
  // The digest covers the raw text, so it is compared before anything is parsed. The order of the
  // tests also keeps an empty optional from being dereferenced.
  if (!hash || !json || ManifestDigest::Sha256Hex(*json) != *hash) {
    if (error) *error = "its manifest is missing or does not match its digest";
    return std::nullopt;
  }
  auto manifest = Manifest::Parse(*json, error);
  // A matching digest only ties the two files to each other; the names inside must also fit the
  // folder and the version text.
  if (manifest && (manifest->package != package || manifest->version != *version)) {
    if (error) *error = "its manifest belongs to another package or version";
    return std::nullopt;
  }
  return manifest;
}

}  // namespace

PackageSetup::PackageSetup(std::shared_ptr<Package> package) : package_(std::move(package)) {}

void PackageSetup::Begin() {
  const std::string name = NameCheck::Quote(package_->name());
  std::optional<Manifest> manifest;
  if (auto version = package_->cache_.ReadActiveVersion()) {
    std::string error;
    manifest = package_->cache_.ReadManifest(*version, &error);
    if (!manifest)
      ManagerLog::Error(fmt::format("package {}: the saved manifest of version {} is not used: {}", name,
                                    NameCheck::Quote(*version), error));
  }
  if (!manifest) {
    std::string error;
    manifest = ReadShippedManifest(package_->name(), package_->shippedFolder_, &error);
    if (!manifest && !error.empty())
      ManagerLog::Error(fmt::format("package {}: the shipped manifest is not used: {}", name, error));
  }
  if (!manifest) {
    ManagerLog::Info(fmt::format("package {} set up without a manifest", name));
    // manifest_ is still null, so End leaves the content alone, and a package that is still alive
    // is set up all the same.
    return End();
  }
  manifest_ = std::make_shared<const Manifest>(std::move(*manifest));
  std::vector<CacheCheck::Entry> entries = package_->CheckEntries(*manifest_, {});
  // No file of the manifest is cached (a first start): nothing to check, nothing to wait for.
  if (entries.empty()) return End();
  check_ = std::make_unique<CacheCheck>(std::move(entries), package_->checkLevel_);
}

void PackageSetup::Step() {
  if (check_ && !check_->finished()) return;
  End();
}

void PackageSetup::End() {
  // The package can be removed while the check runs; testing this first leaves the content and
  // setUp_ of a removed package untouched.
  if (!package_->isAlive()) return Fail(fmt::format("package {} was removed during its set-up", NameCheck::Quote(package_->name())));
  if (manifest_) {
    // Without a check the result is empty, so a first start reports 0 cached files.
    CacheCheck::Result result = check_ ? check_->Take() : CacheCheck::Result{};
    for (const std::string& removed : result.removed)
      ManagerLog::Warning(fmt::format("package {}: cached file {} failed the {} check and was deleted",
                                      NameCheck::Quote(package_->name()), removed, CheckLevelName(package_->checkLevel_)));
    // Logged before Use, because result.passed is moved away there.
    ManagerLog::Info(fmt::format("package {} set up with version {}: {} of {} files cached", NameCheck::Quote(package_->name()),
                                 NameCheck::Quote(manifest_->version), result.passed.size(), manifest_->bundles.size()));
    package_->content_.Use(manifest_, std::move(result.passed));
  }
  package_->setUp_ = true;
  Succeed();
}

}  // namespace kessa
