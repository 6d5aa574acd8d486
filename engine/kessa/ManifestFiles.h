#pragma once
// Names and texts of the files that a package version is made of, shared by the package builder
// and the package manager: on the content server "PackageManifest_<Package>.version" (the version
// text), "PackageManifest_<Package>_<version>.json" (the manifest), "..._<version>.hash" (the
// manifest's SHA-256 hex) and one file per bundle named by its SHA-256 hex (plus "." and its
// extension when the package keeps extensions); in the shipped folder the built-in file list.
// A builder answers nullopt when a piece fails the name check or the result is too long.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kessa/ManifestBundle.h"

namespace kessa {

class ManifestFiles {
 public:
  static constexpr size_t kMaxFileNameLength = 255;
  static constexpr std::string_view kBuiltinListName = "BuiltinFileList.json";
  static constexpr std::string_view kShippedRootName = "kessu";

  static std::optional<std::string> VersionFileName(std::string_view package);
  static std::optional<std::string> ManifestFileName(std::string_view package,
                                                     std::string_view version);
  static std::optional<std::string> HashFileName(std::string_view package,
                                                 std::string_view version);
  static std::optional<std::string> BundleFileName(const ManifestBundle& bundle,
                                                   bool keepExtension);

  // The version file holds the version text and nothing else. Reading forgives trailing white
  // space (a hand-edited file) and then applies the name check.
  static std::optional<std::string> ParseVersionText(std::string_view text,
                                                     std::string* error = nullptr);

  // The hash file's text: 64 lower-case hex digits, nothing else; trailing white space forgiven.
  static std::string HashText(std::string_view manifestJson);
  static std::optional<std::string> ParseHashText(std::string_view text,
                                                  std::string* error = nullptr);

  // The built-in file list of one shipped package: {"format":1,"package":P,"files":[...]}, the
  // file names (expected to pass the name check) sorted and each once. Parsing checks the format,
  // that the list belongs to package, and every file name.
  static std::string BuiltinListJson(std::string_view package, std::vector<std::string> files);
  static std::optional<std::vector<std::string>> ParseBuiltinList(std::string_view json,
                                                                  std::string_view package,
                                                                  std::string* error = nullptr);
};

}  // namespace kessa
