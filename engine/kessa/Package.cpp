/*
 * Joins the parts of one package: cache_ for the files on disk, content_ for the manifest and what
 * is missing, bundles_ for open bundles and loader_ for loads. Setup comes first, since version
 * requests need the remote address it stores. Once content_ has a manifest, locations, tags and
 * bundle names can be resolved to bundle indices and from there to files. Update drives the
 * started downloads and the loader each time it is called. Shutdown clears alive_ for good, and
 * the destructor calls it too.
 */
#include "engine/kessa/Package.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "engine/kessa/BundleTable.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/ManagerLog.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/kessa/NameCheck.h"
#include "engine/kessa/PackageLoader.h"
#include "engine/kessa/PackageSetup.h"
#include "engine/kessa/VersionActivation.h"
#include "engine/kessa/VersionRequest.h"

namespace kessa {
namespace {

// Size limit handed to the version fetch. A valid version has at most 128 bytes, so this leaves
// ample room for trailing white space.
constexpr uint64_t kMaxVersionTextSize = 4096;

}  // namespace

// Members are initialised in the order of their declaration, whatever the order here. name_ must
// come before cache_ and cache_ before content_, and shippedFolder_ has to copy its argument
// before content_ moves it away.
Package::Package(std::string name, std::filesystem::path cacheRoot, std::filesystem::path shippedFolder)
    : name_(std::move(name)),
      shippedFolder_(shippedFolder),
      cache_(name_, std::move(cacheRoot)),
      content_(cache_, std::move(shippedFolder)),
      bundles_(std::make_shared<BundleTable>()),
      loader_(std::make_unique<PackageLoader>(*this)) {}

// When the last shared_ptr is gone, shared_from_this throws and the jobs' weak pointers have
// expired, so Shutdown must do without both.
Package::~Package() { Shutdown(); }

std::string Package::Quoted() const { return NameCheck::Quote(name_); }

std::shared_ptr<Operation> Package::Setup(SetupOptions options) {
  if (!alive_) return Operation::Failed(fmt::format("package {} was removed; it cannot be set up", Quoted()));
  if (setupBegun_) return Operation::Failed(fmt::format("package {} is set up already", Quoted()));
  // Set before the folders are prepared: a set-up that fails there still counts, and a second call
  // on this object is refused.
  setupBegun_ = true;
  // A failed set-up keeps no options: without the remote address no later step fetches or writes.
  if (std::string problem = cache_.PrepareFolders(); !problem.empty())
    return Operation::Failed(fmt::format("package {} cannot be set up: {}", Quoted(), problem));
  checkLevel_ = CheckLevelFromNumber(options.checkLevel);
  content_.SetShippedQuery(options.shippedFiles);
  content_.SetKeepExtension(options.keepExtension);
  // Moved last because the lines above still read options. FetchLatestVersion takes a set
  // options_.remote as the sign that set-up came this far.
  options_ = std::move(options);
  cache_.RemoveTemporaryFiles();
  cache_.RemoveWriteLeftovers();  // left by a process that ended mid-download; no download runs yet
  // shared_from_this needs a package owned by a shared_ptr; otherwise it throws std::bad_weak_ptr.
  auto setup = std::make_shared<PackageSetup>(shared_from_this());
  setup->Begin();
  // Run comes after Begin, so a set-up that already ended in Begin is returned but not listed for
  // stepping.
  Operation::Run(setup);
  return setup;
}

std::shared_ptr<VersionRequest> Package::FetchLatestVersion(bool timeSuffix, int timeoutSeconds) {
  const std::string what = fmt::format("package {}: latest version request failed", Quoted());
  if (!alive_) return std::make_shared<VersionRequest>(name_, what + ": the package was removed");
  if (!options_.remote) return std::make_shared<VersionRequest>(name_, what + ": set the package up first");
  const std::string file = *ManifestFiles::VersionFileName(name_);
  std::string suffix;
  if (timeSuffix) {
    // Milliseconds since the epoch, as in "?t=1700000000000": the address changes from request to
    // request, so a cache keyed by address does not answer with an older version text.
    const auto ticks = std::chrono::system_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
    suffix = fmt::format("?t={}", ticks);
  }
  auto fetch = std::make_unique<TextFetch>(
      std::vector<std::string>{options_.remote->GetRemoteMainURL(file) + suffix,
                               options_.remote->GetRemoteFallbackURL(file) + suffix},
      timeoutSeconds, kMaxVersionTextSize);
  auto request = std::make_shared<VersionRequest>(name_, std::move(fetch));
  Operation::Run(request);
  return request;
}

std::shared_ptr<Operation> Package::ActivateVersion(const std::string& version, int timeoutSeconds) {
  auto activation = std::make_shared<VersionActivation>(shared_from_this(), version, timeoutSeconds);
  activation->Begin();
  Operation::Run(activation);
  return activation;
}

// Empty while no manifest is loaded.
std::string Package::activeVersion() const { return content_.manifest() ? content_.manifest()->version : ""; }

std::shared_ptr<Operation> Package::PruneCache() {
  if (!alive_) return Operation::Failed(fmt::format("package {} was removed; its cache is left alone", Quoted()));
  // Without a manifest no file is listed, and every cached file would look superfluous. Leaving
  // them all in place counts as success.
  if (!content_.loaded()) {
    ManagerLog::Warning(fmt::format("package {}: no manifest is loaded, so no cache file is removed", Quoted()));
    return Operation::Succeeded();
  }
  const size_t removed = cache_.RemoveUnlisted(content_.ListedCacheNames(), activeVersion(), busyFiles_);
  ManagerLog::Info(fmt::format("package {}: {} unlisted cache files removed", Quoted(), removed));
  return Operation::Succeeded();
}

// False covers three cases alike: a removed package, no manifest, and an unknown location.
bool Package::HasLocation(std::string_view location) const {
  return alive_ && content_.manifest() && content_.manifest()->FindAsset(location) != nullptr;
}

// The plain and the Async openers share one loader method; the flag tells them apart, and the
// plain ones pass priority 0.
std::shared_ptr<AssetLoad> Package::OpenAsset(const std::string& location, const engine::Type& type) {
  return loader_->OpenAsset(location, type, false, 0);
}

std::shared_ptr<AssetLoad> Package::OpenAssetAsync(const std::string& location, const engine::Type& type,
                                                   int priority) {
  return loader_->OpenAsset(location, type, true, priority);
}

std::shared_ptr<PackageSceneLoad> Package::OpenScene(const std::string& location, int priority) {
  return loader_->OpenScene(location, priority);
}

std::shared_ptr<RawFileLoad> Package::OpenRawFile(const std::string& location) {
  return loader_->OpenRawFile(location, false, 0);
}

std::shared_ptr<RawFileLoad> Package::OpenRawFileAsync(const std::string& location, int priority) {
  return loader_->OpenRawFile(location, true, priority);
}

void Package::FreeUnreferenced() {
  const size_t freed = bundles_->FreeUnreferenced();
  if (freed > 0) ManagerLog::Info(fmt::format("package {}: {} unreferenced bundles closed", Quoted(), freed));
}

void Package::UnloadEverything() {
  // Pending loads are failed before the bundles close, so none of them goes on waiting for a
  // bundle that FreeAll takes away.
  loader_->FailPending("the package unloaded everything");
  const size_t freed = bundles_->FreeAll();
  ManagerLog::Info(fmt::format("package {}: all assets unloaded, {} bundles closed", Quoted(), freed));
}

// The three Download methods only build a job. Update does not touch it until StartJob has put it
// into runningJobs_.
std::shared_ptr<DownloadJob> Package::DownloadMissing(int parallel, int retries, int timeoutSeconds) {
  return MakeJob(content_.Missing(content_.AllBundles()), parallel, retries, timeoutSeconds);
}

std::shared_ptr<DownloadJob> Package::DownloadTags(const std::vector<std::string>& tags, int parallel, int retries,
                                                   int timeoutSeconds) {
  std::vector<size_t> bundles;
  // With no manifest the list stays empty and the caller still gets a job, one without files.
  if (content_.manifest()) bundles = content_.manifest()->BundlesWithTags(tags);
  return MakeJob(content_.Missing(bundles), parallel, retries, timeoutSeconds);
}

std::shared_ptr<DownloadJob> Package::DownloadLocations(const std::vector<std::string>& locations, int parallel,
                                                        int retries, int timeoutSeconds) {
  std::vector<size_t> bundles;
  const Manifest* manifest = content_.manifest();
  for (const std::string& location : locations) {
    const ManifestAsset* asset = manifest ? manifest->FindAsset(location) : nullptr;
    // An unknown location is skipped with a warning and the others are still downloaded. With no
    // manifest every location ends here, so manifest is not null below.
    if (!asset) {
      ManagerLog::Warning(fmt::format("package {}: nothing to download for unknown location {}", Quoted(),
                                      NameCheck::Quote(location)));
      continue;
    }
    // Closures may overlap: locations whose closures are {0, 2} and {0, 3} give 0, 2, 0, 3, and
    // the list goes to Missing with the repeat.
    for (size_t index : manifest->DependencyClosure(asset->bundle)) bundles.push_back(index);
  }
  return MakeJob(content_.Missing(bundles), parallel, retries, timeoutSeconds);
}

// The indices must come from the manifest loaded now, as they are used without a range check. With
// no manifest the list must be empty, since the loop reads through the pointer.
std::shared_ptr<DownloadJob> Package::MakeJob(std::vector<size_t> bundles, int parallel, int retries,
                                              int timeoutSeconds) {
  std::vector<DownloadJob::File> files;
  const Manifest* manifest = content_.manifest();
  for (size_t index : bundles) {
    const ManifestBundle& bundle = manifest->bundles[index];
    // Each file carries two names, the one it gets in the cache and the one the server knows it
    // by, plus the size and digest the manifest promises.
    files.push_back({content_.CacheName(bundle), content_.ServerName(bundle), bundle.size, bundle.sha256});
  }
  if (!manifest && alive_) ManagerLog::Warning(fmt::format("package {}: no manifest is loaded; nothing to download", Quoted()));
  // The job gets a weak pointer because runningJobs_ holds jobs by shared_ptr: a strong one back
  // would form a cycle and keep the package alive.
  return std::make_shared<DownloadJob>(weak_from_this(), name_, std::move(files), parallel, retries, timeoutSeconds);
}

// A job started from a callback inside Update gets its first update in the next call.
void Package::StartJob(const std::shared_ptr<DownloadJob>& job) { runningJobs_.push_back(job); }

// The cache name names the content, so the cached and the shipped copy of a bundle share a key.
std::string Package::BundleKey(size_t bundle) const { return content_.CacheName(content_.manifest()->bundles[bundle]); }

// Lists the manifest's bundles that lie in the cache and are not in known. The manifest is a
// parameter, so it need not be the one content_ holds.
std::vector<CacheCheck::Entry> Package::CheckEntries(const Manifest& manifest, const std::set<std::string>& known) const {
  std::vector<CacheCheck::Entry> entries;
  for (const ManifestBundle& bundle : manifest.bundles) {
    const std::string name = content_.CacheName(bundle);
    const std::filesystem::path path = cache_.FilePath(name);
    std::error_code ec;
    // The link itself is examined and not its target, so a dangling link is listed too. The error
    // code keeps the test from throwing; a path whose state cannot be read counts as absent.
    if (known.count(name) || !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
    entries.push_back({name, path, bundle.size, bundle.sha256});
  }
  return entries;
}

size_t Package::openBundleCount() const { return bundles_->openCount(); }

int Package::BundleHolders(std::string_view bundleName) const {
  const Manifest* manifest = content_.manifest();
  auto index = manifest ? manifest->FindBundle(bundleName) : std::nullopt;
  // 0 also stands for an unknown bundle name and for no manifest.
  return index ? bundles_->Holders(BundleKey(*index)) : 0;
}

bool Package::IsBundleOpen(std::string_view bundleName) const {
  const Manifest* manifest = content_.manifest();
  auto index = manifest ? manifest->FindBundle(bundleName) : std::nullopt;
  return index && bundles_->IsOpen(BundleKey(*index));
}

void Package::Update() {
  if (!alive_) return;
  // Looping over a copy keeps the iteration valid when the list grows, and holds each job alive
  // through its own update.
  auto jobs = runningJobs_;  // a job's callback may start another
  for (auto& job : jobs) job->Update();
  // Ended jobs leave after the loop, together with any that ended outside it.
  std::erase_if(runningJobs_, [](const std::shared_ptr<DownloadJob>& job) { return job->isDone(); });
  loader_->Update();
}

void Package::Shutdown() {
  if (!alive_) return;
  // Cleared first, so that code called back from the steps below already finds the package
  // removed, and a second Shutdown, such as the destructor's, returns at once.
  alive_ = false;
  // The list is emptied before any job is abandoned, so a callback that reaches runningJobs_
  // cannot disturb the loop.
  auto jobs = std::move(runningJobs_);
  runningJobs_.clear();
  for (auto& job : jobs) job->Abandon("the package was removed");
  loader_->FailPending("the package was removed");
  // Bundles close last, after the jobs and pending loads have been ended.
  bundles_->FreeAll();
}

}  // namespace kessa
