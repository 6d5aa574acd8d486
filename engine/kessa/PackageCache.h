#pragma once
// The on-disk cache of one package under "<writable>/kessu/<package>/": verified bundle files in
// "files/", downloads in flight and kept partial files in "temp/", saved manifests with their
// digests in "manifests/", and the active version in "active.version". Every write that others
// read goes through a temporary file and a rename, so a process killed at any point leaves either
// the old or the new state, never a broken one.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/kessa/Manifest.h"

namespace kessa {

class PackageCache {
 public:
  PackageCache(std::string package, std::filesystem::path root);

  const std::string& package() const { return package_; }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path filesFolder() const { return root_ / "files"; }
  std::filesystem::path tempFolder() const { return root_ / "temp"; }
  std::filesystem::path manifestsFolder() const { return root_ / "manifests"; }

  // cacheName has passed the name check (a bundle's digest, with its extension when kept).
  std::filesystem::path FilePath(std::string_view cacheName) const;
  // The partial file of a download that may resume.
  std::filesystem::path PartialPath(std::string_view cacheName) const;
  // A fresh temporary file for a download that starts from zero, under a name nobody can guess.
  std::filesystem::path TempPath(std::string_view cacheName) const;

  // The saved active version; nullopt when there is none or it fails the name check (logged).
  std::optional<std::string> ReadActiveVersion() const;
  bool WriteActiveVersion(std::string_view version) const;

  // The saved manifest of a version, if its text still matches its saved digest and parses.
  std::optional<Manifest> ReadManifest(std::string_view version, std::string* error) const;
  // The saved digest of a version's manifest, or nullopt.
  std::optional<std::string> ReadManifestHash(std::string_view version) const;
  bool SaveManifest(std::string_view version, std::string_view json, std::string_view hash) const;

  // Deletes, in this package's folders only, cached files whose name is not in keepFiles, partial
  // and temporary files that are neither kept for those names nor busy, and manifests of every
  // version but keepVersion. Answers the number of files removed.
  size_t RemoveUnlisted(const std::set<std::string>& keepFiles, std::string_view keepVersion,
                        const std::set<std::string>& busyFiles) const;

  std::optional<uint64_t> FreeSpace() const;
  // Empties the temporary folder but for the partial files kept for a resume (plain files only);
  // for a package none of whose downloads runs. Answers the number of entries removed.
  size_t RemoveTemporaryFiles() const;
  // Removes what atomic writes of an ended process left in the package's folder and its manifests
  // folder (the owner's start: nothing writes there yet). Logged when there was any.
  void RemoveWriteLeftovers() const;

  // The data folder is untrusted: makes the cache root, the package's folder and its files, temp
  // and manifests folders real folders. A link or anything else standing where one belongs is
  // removed (a warning names it; nothing at a link's target is touched) and a new empty folder made.
  // Empty unless such a replacement failed; else what is wrong, naming the folder.
  std::string PrepareFolders() const;
  // True for a regular file that is not a link.
  static bool IsPlainFile(const std::filesystem::path& path);

 private:
  std::filesystem::path ManifestPath(std::string_view version) const;
  std::filesystem::path HashPath(std::string_view version) const;
  std::string ReplaceByFolder(const std::filesystem::path& folder) const;

  std::string package_;
  std::filesystem::path root_;
};

}  // namespace kessa
