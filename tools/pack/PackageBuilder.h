#pragma once
// The package builder: turns a content folder and a package description into one package version
// laid out flat as the content server serves it (bundle files named by their SHA-256, the manifest,
// its hash file, and last the version file), and optionally the package's shipped folder
// "<shipped>/kessu/<Package>/" (shipped bundle files, the built-in file list, the manifest files).
// The same input gives the same bytes, so building a version again is harmless; a version already
// in a folder with another manifest is refused unless forced, since players that have it would
// never fetch its new content. The command line tool and the tests both call Build.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kessa/Manifest.h"

namespace pack {

struct PackOptions {
  std::filesystem::path contentFolder;  // asset and raw file sources are relative to it
  std::filesystem::path outputFolder;   // the content server's folder for this version
  std::filesystem::path shippedFolder;  // the application's read-only data folder; empty: none
  std::string signingKeyPem;            // Ed25519 private key for raw files marked "sign"
  bool force = false;  // rewrite a version already published with other content
};

struct PackResult {
  bool ok = false;
  std::string error;                           // the first fault, when not ok
  kessa::Manifest manifest;                    // the manifest written, when ok
  std::vector<std::filesystem::path> written;  // every file written, in the order written
};

class PackageBuilder {
 public:
  static PackResult Build(std::string_view descriptionJson, const PackOptions& options);
  // Reads the description from a file; an empty options.contentFolder means the file's folder.
  static PackResult BuildFromFile(const std::filesystem::path& description, PackOptions options);
};

}  // namespace pack
