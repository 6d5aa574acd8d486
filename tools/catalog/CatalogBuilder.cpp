/*
 * Turns a parsed description into stored bundle files, an enciphered catalog and its digest. Build
 * takes the bundles in order, passes each through Protect, hashes and writes the result, and
 * collects a BuiltRow for it. EncodePlain then joins those rows with the description by position,
 * so rows[i] must belong to bundles[i]. The cipher key is set through RC4Util rather than handed
 * along, so it has to be in place before Encrypt runs.
 */
#include "tools/catalog/CatalogBuilder.h"

#include "Scripts/Oltrave/Base/BaseUtil.h"
#include "Scripts/Oltrave/Base/RC4Util.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"
#include "engine/io/BinaryWriter.h"
#include "engine/io/Files.h"

namespace catalog {
namespace fs = std::filesystem;
using Vantor::AssetBundleFileInfo;

namespace {

// Returns false whatever happens, so a caller can record the reason and return in one statement;
// with a null error the text is dropped.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool Write(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
  if (engine::files::WriteAtomic(path, bytes)) return true;
  return Fail(error, "cannot write " + path.string());
}

bool WriteText(const fs::path& path, const std::string& text, std::string* error) {
  return Write(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

// Joins what the description says with what Build measured. Dependency names are written as
// positions in description.bundles; an unlisted name would be written as -1, which Parse rules out
// through CheckLinks.
void WriteRow(engine::BinaryWriter& writer, const CatalogDescription& description, size_t i, const BuiltRow& built) {
  const auto& bundle = description.bundles[i];
  AssetBundleFileInfo info;
  info.index = static_cast<int>(i);
  info.fileName = bundle.fileName;
  info.size = built.size;
  info.md5 = built.md5;
  info.fileType = static_cast<uint8_t>(bundle.fileType);
  info.enscryptType = static_cast<AssetBundleFileInfo::EscryptType>(bundle.protection);
  info.enscryptParameter = bundle.parameter;
  for (const std::string& name : bundle.dependencies) info.depAssetIndexList.push_back(description.IndexOf(name));
  for (const std::string& name : bundle.releaseDependencies) info.releaseDepAssetIndexList.push_back(description.IndexOf(name));
  info.Export(writer);
}

}  // namespace

std::vector<uint8_t> CatalogBuilder::Protect(const std::vector<uint8_t>& plain, CatalogDescription::Protection kind,
                                             int parameter) {
  using P = CatalogDescription::Protection;
  if (kind == P::Offset) {
    // The parameter is a length here, so it must not be negative; Parse holds it within 0 to
    // 1048576.
    std::vector<uint8_t> stored(static_cast<size_t>(parameter), 0);
    // The filler depends only on the position, so equal inputs give equal files and equal MD5s. It
    // starts 7, 38, 69 and wraps at a byte: position 9 gives 286, stored as 30.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(i * 31 + 7);
    stored.insert(stored.end(), plain.begin(), plain.end());
    return stored;
  }
  std::vector<uint8_t> stored = plain;
  if (kind == P::Xor)
    for (uint8_t& byte : stored) byte ^= static_cast<uint8_t>(parameter & 0xFF);
  return stored;
}

std::vector<uint8_t> CatalogBuilder::EncodePlain(const CatalogDescription& description, const std::vector<BuiltRow>& rows) {
  engine::BinaryWriter writer;
  writer.WriteInt32(Vantor::AssetBundleCatalogMgr::CATALOG_VERSION);
  writer.WriteInt32(static_cast<int32_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) WriteRow(writer, description, i, rows[i]);
  return writer.bytes();
}

// With channel debug, local version 1.0.0 and hotfix hf, the base FileSystem.zomt becomes
// debug_1.0.0_FileSystem.zomt.hf: the hotfix follows the extension.
std::string CatalogBuilder::ServerName(const CatalogDescription& description, const std::string& base) {
  std::string name = description.channel + "_" + description.localVersion + "_" + base;
  if (description.hotfix) name += "." + *description.hotfix;
  return name;
}

std::optional<BuildResult> CatalogBuilder::Build(const CatalogDescription& description, const BuildOptions& options,
                                                 std::string* error) {
  if (options.key) Vantor::RC4Util::SetBuiltinKey(*options.key);
  const fs::path server = options.outputFolder / "asset";
  // Without a shipped folder this is just a relative path, so the writes to it stay behind a check
  // for an empty shippedFolder.
  const fs::path local = options.shippedFolder / "LocalAssets";
  BuildResult result;
  std::string fileList;
  for (const auto& bundle : description.bundles) {
    auto plain = engine::files::ReadBytes(options.bundleFolder / bundle.source);
    if (!plain) {
      Fail(error, "cannot read the bundle " + (options.bundleFolder / bundle.source).string());
      return std::nullopt;
    }
    std::vector<uint8_t> stored = Protect(*plain, bundle.protection, bundle.parameter);
    // The row keeps the size as an int, so the limit applies to the protected bytes, offset filler
    // included.
    if (stored.size() > 0x7fffffff) {
      Fail(error, "bundle " + bundle.fileName + " is larger than a catalog row can tell");
      return std::nullopt;
    }
    AssetBundleFileInfo named;
    named.fileName = bundle.fileName;
    // The digest covers the stored bytes, not the plain ones, and must be set before
    // GetFileNameWithMd5 builds the name from it.
    named.md5 = Vantor::BaseUtil::CalcFileMd5(stored);
    BuiltRow row{bundle.fileName, named.GetFileNameWithMd5(), named.md5, static_cast<int>(stored.size())};
    if (!Write(server / row.fileNameWithMd5, stored, error)) return std::nullopt;
    if (bundle.shipped && !options.shippedFolder.empty()) {
      if (!Write(local / row.fileNameWithMd5, stored, error)) return std::nullopt;
      fileList += row.fileNameWithMd5 + "\n";
    }
    result.rows.push_back(std::move(row));
  }
  std::vector<uint8_t> stored = EncodePlain(description, result.rows);
  // Enciphers in place, so the digest and byte count taken next describe the catalog as it is
  // written.
  Vantor::RC4Util::Encrypt(stored);
  result.catalogMd5 = Vantor::BaseUtil::CalcFileMd5(stored);
  result.catalogBytes = stored.size();
  // The catalog goes out after its bundles, so a bundle that fails stops the build before a
  // catalog naming it is written. Files already written stay.
  if (!Write(server / ServerName(description, "FileSystem.zomt"), stored, error)) return std::nullopt;
  if (!WriteText(server / ServerName(description, "FileSystemMd5.zomt"), result.catalogMd5, error)) return std::nullopt;
  if (options.shippedFolder.empty()) return result;
  if (!Write(local / "FileSystem.zomt", stored, error)) return std::nullopt;
  if (!WriteText(local / "FileSystemMd5.zomt", result.catalogMd5, error)) return std::nullopt;
  if (!WriteText(local / "filelist.zomt", fileList, error)) return std::nullopt;
  return result;
}

}  // namespace catalog
