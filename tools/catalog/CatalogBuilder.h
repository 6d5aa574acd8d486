#pragma once
// Builds a bundle catalog as the content server and the shipped folder hold it: from a folder of
// bundle files and a description, it protects each bundle by its kind, names it with its MD5,
// writes the plain catalog in the catalog's row layout, enciphers it with the catalog cipher and
// writes it with its digest:
//   <out>/asset/{channel}_{localVersion}_FileSystem.zomt[.hotfix]     the enciphered catalog
//   <out>/asset/{channel}_{localVersion}_FileSystemMd5.zomt[.hotfix]  its MD5, 32 upper-case digits
//   <out>/asset/<name>_md5_<MD5>.<ext>                                every bundle as stored
//   <shipped>/LocalAssets/FileSystem.zomt, FileSystemMd5.zomt, filelist.zomt and the shipped bundles
// The output depends only on the inputs: rows in description order, files written atomically.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/catalog/CatalogDescription.h"

namespace catalog {

struct BuildOptions {
  std::filesystem::path bundleFolder;
  std::filesystem::path outputFolder;
  std::filesystem::path shippedFolder;  // empty: no shipped files
  std::optional<std::string> key;       // the catalog cipher's key; the built-in one when absent
};

struct BuiltRow {
  std::string fileName;
  std::string fileNameWithMd5;
  std::string md5;
  int size = 0;
};

struct BuildResult {
  std::vector<BuiltRow> rows;
  std::string catalogMd5;
  uint64_t catalogBytes = 0;
};

class CatalogBuilder {
 public:
  // nullopt with the reason in *error.
  static std::optional<BuildResult> Build(const CatalogDescription& description, const BuildOptions& options,
                                          std::string* error = nullptr);
  // The stored bytes of a bundle of the kind: offset prepends parameter bytes, xor XORs every
  // byte with the parameter's low 8 bits, null and des leave it as it is.
  static std::vector<uint8_t> Protect(const std::vector<uint8_t>& plain, CatalogDescription::Protection kind, int parameter);
  // The plain catalog: version, count and the rows.
  static std::vector<uint8_t> EncodePlain(const CatalogDescription& description, const std::vector<BuiltRow>& rows);
  static std::string ServerName(const CatalogDescription& description, const std::string& base);
};

}  // namespace catalog
