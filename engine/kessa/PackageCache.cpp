/*
 * Keeps one package's cache as files under its root and holds no record of them in memory, so each
 * call looks at the disk afresh. The path methods only build names; DownloadOwner takes the same
 * suffixes off again, which is how the clean-up knows the cache file a temporary entry belongs to.
 * PrepareFolders makes the folders that the writes go into, so it belongs before them.
 * SaveManifest and ReadManifest are a pair: one stores a text and then its digest, the other
 * accepts the text only while the two agree.
 */
#include "engine/kessa/PackageCache.h"

#include <fmt/format.h>

#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "engine/io/Files.h"
#include "engine/kessa/ManagerLog.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/kessa/NameCheck.h"

namespace kessa {
namespace fs = std::filesystem;
namespace {

// The path methods append these suffixes and DownloadOwner parses them, so a change here orphans
// the temporary files already on disk.
constexpr std::string_view kPartialSuffix = ".part";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr uint64_t kMaxVersionFileSize = 4096;

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// "<name>.part" and "<name>.<n>.tmp" give name; anything else gives "".
std::string DownloadOwner(std::string_view fileName) {
  if (EndsWith(fileName, kPartialSuffix)) return std::string(fileName.substr(0, fileName.size() - kPartialSuffix.size()));
  if (!EndsWith(fileName, kTempSuffix)) return {};
  std::string_view stem = fileName.substr(0, fileName.size() - kTempSuffix.size());
  // The last dot, because a cache name may itself hold one: "ab.bundle.00000000000000ff.tmp" has
  // the stem "ab.bundle.00000000000000ff" and gives "ab.bundle".
  size_t dot = stem.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(stem.substr(0, dot));
}

// The entries of one folder, without descending; empty when it is missing or unreadable.
std::vector<fs::directory_entry> ListFolder(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // The entries are collected before the caller deletes any, so no removal disturbs a running
  // iteration. An error midway ends the walk with what was found so far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
  return entries;
}

bool RemoveEntry(const fs::directory_entry& entry, size_t* removed) {
  std::error_code ec;
  // is_directory follows links, so the second test is needed: a link to a folder is removed as a
  // link, while a real folder stays and is not counted.
  if (entry.is_directory(ec) && !entry.is_symlink(ec)) return false;  // never descend
  if (!fs::remove(entry.path(), ec)) return false;
  ++*removed;
  return true;
}

}  // namespace

PackageCache::PackageCache(std::string package, fs::path root)
    : package_(std::move(package)), root_(std::move(root)) {}

fs::path PackageCache::FilePath(std::string_view cacheName) const { return filesFolder() / cacheName; }

fs::path PackageCache::PartialPath(std::string_view cacheName) const {
  return tempFolder() / (std::string(cacheName) + std::string(kPartialSuffix));
}

// The generator is shared by the caches of all packages, hence the lock around it. The token is
// padded to 16 hex digits: 255 becomes "00000000000000ff".
fs::path PackageCache::TempPath(std::string_view cacheName) const {
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}()};
  uint64_t token = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    token = random();
  }
  return tempFolder() / fmt::format("{}.{:016x}{}", cacheName, token, kTempSuffix);
}

size_t PackageCache::RemoveTemporaryFiles() const {
  size_t removed = 0;
  for (const auto& entry : ListFolder(tempFolder())) {
    const std::string name = entry.path().filename().string();
    // The suffix alone is not enough to stay: a link or a folder named like a partial file goes on
    // to RemoveEntry, which deletes the link and leaves the folder.
    if (EndsWith(name, kPartialSuffix) && IsPlainFile(entry.path())) continue;
    RemoveEntry(entry, &removed);
  }
  return removed;
}

// Covers the two folders that WriteAtomic is used in here: the root for "active.version", the
// manifests folder for manifests and digests.
void PackageCache::RemoveWriteLeftovers() const {
  const size_t removed = engine::files::RemoveAtomicWriteLeftovers(root_) +
                         engine::files::RemoveAtomicWriteLeftovers(manifestsFolder());
  if (removed > 0) ManagerLog::Info(fmt::format("package {}: {} unfinished writes removed", NameCheck::Quote(package_), removed));
}

std::string PackageCache::PrepareFolders() const {
  // This part of the path may contain links and is not replaced; the checks begin one level lower,
  // at the root's parent. The root must therefore lie two levels below the data folder.
  engine::files::CreateFolders(root_.parent_path().parent_path());  // the data folder: the game's choice
  // Parents come before children: a link at the root has to be replaced before anything is looked
  // up or made beneath it.
  for (const fs::path& folder : {root_.parent_path(), root_, filesFolder(), tempFolder(), manifestsFolder()}) {
    if (std::string problem = ReplaceByFolder(folder); !problem.empty()) return problem;
    // A missing folder that cannot be made (a read-only data folder) is no set-up failure: the
    // shipped content still serves, and each write that needs it fails with its own error.
    std::error_code ec;
    fs::create_directory(folder, ec);
  }
  return {};
}

// symlink_status looks at the entry itself, so a link to a folder counts as a link and is
// replaced. A missing folder is left to the caller, which tolerates a failure to make it; only a
// failed replacement gives an error text.
std::string PackageCache::ReplaceByFolder(const fs::path& folder) const {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (fs::is_directory(status) || status.type() == fs::file_type::not_found) return {};
  const char* what = fs::is_symlink(status) ? "a link" : "not a folder";
  // remove() takes the link itself, never what it points at; a folder never comes here.
  if (fs::remove(folder, ec); ec)
    return fmt::format("the cache folder {} is {} and cannot be removed: {}", folder.string(), what, ec.message());
  // create_directory also answers false, with no error set, when something already stands there;
  // the message tells the two cases apart.
  if (!fs::create_directory(folder, ec))
    return fmt::format("the cache folder {} was {} and is removed, but cannot be made: {}", folder.string(), what,
                       ec ? ec.message() : "it exists");
  ManagerLog::Warning(fmt::format("package {}: the cache folder {} is {}; it is removed and an empty folder made there",
                                  NameCheck::Quote(package_), folder.string(), what));
  return {};
}

// A missing path gives false as well.
bool PackageCache::IsPlainFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

fs::path PackageCache::ManifestPath(std::string_view version) const {
  return manifestsFolder() / ManifestFiles::ManifestFileName(package_, version).value_or("invalid");
}

fs::path PackageCache::HashPath(std::string_view version) const {
  return manifestsFolder() / ManifestFiles::HashFileName(package_, version).value_or("invalid");
}

std::optional<std::string> PackageCache::ReadActiveVersion() const {
  const fs::path path = root_ / "active.version";
  auto size = engine::files::FileSize(path);
  if (!size) return std::nullopt;
  // The size is tested before the text is read, so an oversized file never gets into memory: 4096
  // bytes pass, 4097 do not.
  if (*size > kMaxVersionFileSize) {
    ManagerLog::Error(fmt::format("package {}: the saved active version is {} bytes long; ignored",
                                  NameCheck::Quote(package_), *size));
    return std::nullopt;
  }
  auto text = engine::files::ReadOwnText(path);
  if (!text) return std::nullopt;
  std::string error;
  auto version = ManifestFiles::ParseVersionText(*text, &error);
  if (!version) ManagerLog::Error(fmt::format("package {}: saved active {}; ignored", NameCheck::Quote(package_), error));
  return version;
}

bool PackageCache::WriteActiveVersion(std::string_view version) const {
  return engine::files::WriteAtomic(root_ / "active.version", version);
}

std::optional<std::string> PackageCache::ReadManifestHash(std::string_view version) const {
  if (!NameCheck::IsValid(version)) return std::nullopt;
  auto text = engine::files::ReadOwnText(HashPath(version));
  if (!text || text->size() > kMaxVersionFileSize) return std::nullopt;
  return ManifestFiles::ParseHashText(*text);
}

// The error pointer may be null. The digest is compared before parsing, so the parser sees only
// text that matches what was saved.
std::optional<Manifest> PackageCache::ReadManifest(std::string_view version, std::string* error) const {
  auto fail = [&](std::string why) -> std::optional<Manifest> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (!NameCheck::IsValid(version)) return fail("the version fails the name check");
  auto hash = ReadManifestHash(version);
  if (!hash) return fail("its saved digest is missing or malformed");
  auto size = engine::files::FileSize(ManifestPath(version));
  if (!size) return fail("it is not saved");
  if (*size > Manifest::kMaxJsonSize) return fail("it is larger than a manifest may be");
  auto json = engine::files::ReadOwnText(ManifestPath(version));
  if (!json) return fail("it cannot be read");
  if (ManifestDigest::Sha256Hex(*json) != *hash) return fail("its text no longer matches its digest");
  std::string why;
  auto manifest = Manifest::Parse(*json, &why);
  if (!manifest) return fail(why);
  // A matching digest proves only that text and digest belong together; this ties them to the
  // package and version asked for, in case a pair lies under another's name.
  if (manifest->package != package_ || manifest->version != version)
    return fail("it belongs to another package or version");
  return manifest;
}

bool PackageCache::SaveManifest(std::string_view version, std::string_view json, std::string_view hash) const {
  if (!NameCheck::IsValid(version)) return false;
  // The manifest first: a digest without its manifest, or with an older one, is refused on reading,
  // so one flush of their folder after both renames is enough.
  using engine::files::FolderFlush;
  // When the first write fails the digest is not touched, so an earlier pair of this version still
  // matches.
  const bool ok = engine::files::WriteAtomic(ManifestPath(version), json, FolderFlush::ByCaller) &&
                  engine::files::WriteAtomic(HashPath(version), hash, FolderFlush::ByCaller);
  // Both writes leave the folder flush to this call. It runs after a failure too, since the
  // manifest's rename may have happened before the digest failed.
  engine::files::SyncFolder(ManifestPath(version).parent_path());
  return ok;
}

size_t PackageCache::RemoveUnlisted(const std::set<std::string>& keepFiles, std::string_view keepVersion,
                                    const std::set<std::string>& busyFiles) const {
  size_t removed = 0;
  for (const auto& entry : ListFolder(filesFolder())) {
    const std::string name = entry.path().filename().string();
    // A busy file stays even when the manifest does not list it, because a job is still working on
    // it.
    if (!keepFiles.count(name) && !busyFiles.count(name)) RemoveEntry(entry, &removed);
  }
  for (const auto& entry : ListFolder(tempFolder())) {
    const std::string name = entry.path().filename().string();
    const std::string owner = DownloadOwner(name);
    // Being busy protects both temporary forms. Otherwise a listed name saves only its ".part"
    // file: with "ab" listed and idle, "ab.part" stays and "ab.00000000000000ff.tmp" goes.
    if (busyFiles.count(owner)) continue;
    if (EndsWith(name, kPartialSuffix) && keepFiles.count(owner)) continue;  // kept for a resume
    RemoveEntry(entry, &removed);
  }
  // If no file name can be made for keepVersion, the empty text equals no entry's name, so every
  // saved manifest and digest is removed.
  const std::string keepManifest = ManifestFiles::ManifestFileName(package_, keepVersion).value_or("");
  const std::string keepHash = ManifestFiles::HashFileName(package_, keepVersion).value_or("");
  for (const auto& entry : ListFolder(manifestsFolder())) {
    const std::string name = entry.path().filename().string();
    if (name != keepManifest && name != keepHash) RemoveEntry(entry, &removed);
  }
  return removed;
}

std::optional<uint64_t> PackageCache::FreeSpace() const { return engine::files::FreeSpace(root_); }

}  // namespace kessa
