// A build runs in three stages. Collect: read every source, build each bundle file in memory (and
// check that it opens), sign the raw files marked for it, and assemble the manifest, which must
// pass the same checks the runtime applies. Then make sure no folder to be written holds this
// version with another manifest (the manifest names every file's digest, so equal manifests mean
// equal content). Serve: write the bundle files by content hash, then the
// manifest, its hash and last the version file, so a server never names a version whose files are
// not all there. Ship: write the shipped bundle files, the built-in file list and the manifest
// files into "<shipped>/kessu/<Package>/". Every file is written atomically.
#include "tools/pack/PackageBuilder.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/bundle/BundleFile.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/hotupdate/ModuleLoader.h"
#include "engine/hotupdate/ModuleStatement.h"
#include "engine/io/Ed25519.h"
#include "engine/io/Files.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestFiles.h"
#include "tools/pack/PackDescription.h"

namespace pack {
namespace {

namespace fs = std::filesystem;
using engine::BundleAssetKind;
using kessa::ManifestBundle;
using kessa::ManifestFiles;

// The switch has no default, so a compiler can warn when a new kind is left out. The return after
// it covers a value outside the enumerators, where running off the end would be undefined.
kessa::AssetType TypeOfKind(BundleAssetKind kind) {
  switch (kind) {
    case BundleAssetKind::Text:
      return kessa::AssetType::Text;
    case BundleAssetKind::Template:
      return kessa::AssetType::Template;
    case BundleAssetKind::Scene:
      return kessa::AssetType::Scene;
    case BundleAssetKind::Binary:
      return kessa::AssetType::Binary;
  }
  return kessa::AssetType::Binary;
}

// The state of a single build. It holds references to the description, options and result, so all
// three must outlive it, and its lists only grow, so one Session serves one Run.
class Session {
 public:
  Session(const PackDescription& description, const PackOptions& options, PackResult& result)
      : d_(description), options_(options), result_(result) {}

  // The && chain stops at the first stage that fails. Nothing is written before Serve, so a fault
  // in the sources or a refused version leaves the folders as they were.
  bool Run() { return Collect() && Unpublished() && Serve() && Ship(); }

 private:
  // Returns false so that a failing step can record its reason and leave in one statement.
  bool Fail(std::string error) {
    result_.error = std::move(error);
    return false;
  }

  // Records the error itself, so callers only pass the failure on. Joining with an absolute source
  // would drop the content folder, so this relies on the source being relative.
  std::optional<std::vector<uint8_t>> ReadSource(const std::string& source,
                                                 const std::string& field) {
    const fs::path path = options_.contentFolder / source;
    std::optional<std::vector<uint8_t>> bytes = engine::files::ReadBytes(path);
    if (!bytes) Fail(fmt::format("{}: cannot read {} of the content folder", field, source));
    return bytes;
  }

  // The one place that grows the three parallel lists: entry i of manifest.bundles, files_ and
  // shipped_ must describe the same file. Size and digest are taken here from the final bytes,
  // before these are moved away.
  void AddFile(ManifestBundle bundle, std::vector<uint8_t> bytes, bool shipped) {
    bundle.size = bytes.size();
    bundle.sha256 = kessa::ManifestDigest::Sha256Hex(bytes);
    result_.manifest.bundles.push_back(std::move(bundle));
    files_.push_back(std::move(bytes));
    shipped_.push_back(shipped);
  }

  void AddRawBundle(const std::string& location, const PackDescription::RawFile& raw,
                    std::string extension, std::vector<uint8_t> bytes) {
    // The asset is recorded before its bundle, so the current bundle count is the index the bundle
    // is about to get: with three bundles present, the asset points at 3 and AddFile then fills
    // that place.
    result_.manifest.assets.push_back(
        {location, result_.manifest.bundles.size(), kessa::AssetType::Raw});
    AddFile({location, 0, {}, raw.tags, {}, true, std::move(extension)}, std::move(bytes),
            raw.shipped);
  }

  // Assets are recorded while the bundle is still being built, so its index is taken up front.
  // That holds only while no other bundle is added before the AddFile at the end. A failure midway
  // leaves some assets in the manifest, which Build then clears.
  bool BuildBundle(const PackDescription::Bundle& bundle, const std::string& field) {
    const size_t index = result_.manifest.bundles.size();
    engine::BundleWriter writer;
    for (size_t i = 0; i < bundle.assets.size(); ++i) {
      const PackDescription::Asset& asset = bundle.assets[i];
      const std::string assetField = fmt::format("{}.assets[{}]", field, i);
      std::optional<std::vector<uint8_t>> bytes = ReadSource(asset.source, assetField);
      if (!bytes) return false;
      const bool isTree =
          asset.kind == BundleAssetKind::Template || asset.kind == BundleAssetKind::Scene;
      // Only the syntax is checked here; accept reports bad JSON by its result and does not throw.
      if (isTree && !nlohmann::json::accept(bytes->begin(), bytes->end()))
        return Fail(fmt::format("{}: {} is not valid JSON", assetField, asset.source));
      std::string error;
      if (!writer.Add(asset.location, asset.kind, *bytes, &error))
        return Fail(assetField + ": " + error);
      result_.manifest.assets.push_back({asset.location, index, TypeOfKind(asset.kind)});
    }
    std::vector<uint8_t> bytes = writer.Build();
    std::string error;
    if (!engine::BundleFile::OpenMemory(bytes, &error))
      return Fail(field + ": built bundle does not read back: " + error);
    ManifestBundle entry{bundle.name, 0, {}, bundle.tags, {}, false, bundle.extension};
    // Turns names into manifest indexes. Position j in the description is also the position in the
    // manifest, because Collect adds the bundles in order and before any raw file. Searching the
    // description lets a bundle name one that is built later: if the first of three depends on the
    // third, it gets index 2.
    for (const std::string& dependency : bundle.dependencies) {
      for (size_t j = 0; j < d_.bundles.size(); ++j) {
        if (d_.bundles[j].name == dependency) entry.dependencies.push_back(j);
      }
    }
    AddFile(std::move(entry), std::move(bytes), bundle.shipped);
    return true;
  }

  // The signature file of bytes: the signature of their statement for this package version (so an
  // older signed file cannot pass for this version's), checked as a loader checks it before use.
  std::optional<std::vector<uint8_t>> SignatureOf(const std::vector<uint8_t>& bytes,
                                                  const std::string& field) {
    if (options_.signingKeyPem.empty()) {
      Fail(field + " is marked to be signed, but no signing key was given");
      return std::nullopt;
    }
    std::string error;
    std::optional<std::vector<uint8_t>> signature = engine::Ed25519::Sign(
        engine::hotupdate::ModuleStatement::Of(bytes, d_.version), options_.signingKeyPem, &error);
    // Skipped when signing failed, so a public key here also proves that signature holds a value.
    // All the steps share one error string, and the failure below reports whichever of them
    // stopped.
    std::optional<std::string> publicKey =
        signature ? engine::Ed25519::PublicKeyOf(options_.signingKeyPem, &error) : std::nullopt;
    if (publicKey) {
      const std::string text = engine::hotupdate::ModuleStatement::WriteSignatureFile(d_.version, *signature);
      std::vector<uint8_t> file(text.begin(), text.end());
      if (engine::hotupdate::ModuleLoader::CheckSignature(bytes, file, *publicKey, d_.version, &error)) return file;
    }
    Fail(field + ": signing failed: " + error);
    return std::nullopt;
  }

  bool AddRawFile(const PackDescription::RawFile& raw, const std::string& field) {
    std::optional<std::vector<uint8_t>> bytes = ReadSource(raw.source, field);
    if (!bytes) return false;
    std::optional<std::vector<uint8_t>> signature;
    // Signing has to come before the bytes are moved into the manifest's file list below. A file
    // not marked for signing leaves signature empty and gets no second bundle.
    if (raw.sign && !(signature = SignatureOf(*bytes, field))) return false;
    AddRawBundle(raw.location, raw, raw.extension, std::move(*bytes));
    if (signature) {
      // The signature becomes a raw bundle of its own with the file's tags and shipped flag, so
      // the two travel together. A file at "logic" gets its signature at "logic_sig".
      AddRawBundle(raw.location + std::string(PackDescription::kSignatureSuffix), raw, "sig",
                   std::move(*signature));
    }
    return true;
  }

  // The package's own file names; a package and version too long for them are refused.
  bool NamePackageFiles() {
    auto manifest = ManifestFiles::ManifestFileName(d_.package, d_.version);
    auto hash = ManifestFiles::HashFileName(d_.package, d_.version);
    auto version = ManifestFiles::VersionFileName(d_.package);
    if (!manifest || !hash || !version)
      return Fail("package and version are too long to name the package's files");
    manifestName_ = *manifest;
    hashName_ = *hash;
    versionName_ = *version;
    return true;
  }

  // Bundles go in before raw files because the dependency indexes count on it. The JSON text is
  // made once, after the last change to the manifest: the same text is compared with a published
  // one, hashed and written.
  bool Collect() {
    result_.manifest.package = d_.package;
    result_.manifest.version = d_.version;
    result_.manifest.keepExtension = d_.keepExtension;
    for (size_t i = 0; i < d_.bundles.size(); ++i) {
      if (!BuildBundle(d_.bundles[i], fmt::format("bundles[{}]", i))) return false;
    }
    for (size_t i = 0; i < d_.rawFiles.size(); ++i) {
      if (!AddRawFile(d_.rawFiles[i], fmt::format("rawFiles[{}]", i))) return false;
    }
    std::string problem = result_.manifest.Problem();
    if (!problem.empty()) return Fail("manifest would be refused: " + problem);
    manifestJson_ = result_.manifest.ToJson();
    return NamePackageFiles();
  }

  // Every output file goes through here, which keeps result_.written complete and in order.
  bool Write(const fs::path& path, std::string_view bytes) {
    if (!engine::files::WriteAtomic(path, bytes))
      return Fail(fmt::format("cannot write {}", path.string()));
    result_.written.push_back(path);
    return true;
  }

  // Writes each distinct file once and adds its name to names. Ship needs that list for the
  // built-in file list, while Serve drops it.
  bool WriteBundleFiles(const fs::path& folder, bool shippedOnly, std::vector<std::string>& names) {
    std::set<std::string> done;  // two bundles of the same content share one file
    for (size_t i = 0; i < files_.size(); ++i) {
      // This test must come before the name is marked as done. Otherwise an unshipped bundle could
      // claim the name first, and a shipped bundle with the same content would be skipped.
      if (shippedOnly && !shipped_[i]) continue;
      // Cannot fail: the manifest passed its checks, so digest and extension are sound.
      std::string name =
          ManifestFiles::BundleFileName(result_.manifest.bundles[i], d_.keepExtension).value();
      if (!done.insert(name).second) continue;
      const auto& bytes = files_[i];
      std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (!Write(folder / name, view)) return false;
      names.push_back(std::move(name));
    }
    return true;
  }

  // The operands run from left to right and stop at a failure, which keeps the version file last.
  bool WriteManifestFiles(const fs::path& folder) {
    return Write(folder / manifestName_, manifestJson_) &&
           Write(folder / hashName_, ManifestFiles::HashText(manifestJson_)) &&
           Write(folder / versionName_, d_.version);
  }

  fs::path ShippedPackageFolder() const {
    return options_.shippedFolder / ManifestFiles::kShippedRootName / d_.package;
  }

  bool SameOrAbsent(const fs::path& folder) {
    const fs::path path = folder / manifestName_;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and not as a free
    // place.
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    std::optional<std::string> published = engine::files::ReadText(path);
    if (!published) return Fail(fmt::format("cannot read {}", path.string()));
    // Equal text is accepted without force, so a repeated build goes through and writes the files
    // again. Force excuses different content, but not a manifest that could not be read above.
    if (*published == manifestJson_ || options_.force) return true;
    return Fail(fmt::format(
        "{} {} is already published in {} with other content; a published version never changes, "
        "so give the change a new version (or rewrite this one on purpose with --force)",
        d_.package, d_.version, folder.string()));
  }

  // Both folders are checked before either is written, so a conflict in the shipped folder also
  // stops the served one from changing.
  bool Unpublished() {
    return SameOrAbsent(options_.outputFolder) &&
           (options_.shippedFolder.empty() || SameOrAbsent(ShippedPackageFolder()));
  }

  bool Serve() {
    std::vector<std::string> names;
    return WriteBundleFiles(options_.outputFolder, false, names) &&
           WriteManifestFiles(options_.outputFolder);
  }

  // An empty shipped folder means there is nothing to ship and counts as success. Otherwise the
  // built-in list is written even when no bundle is shipped, and the manifest files still describe
  // the whole package.
  bool Ship() {
    if (options_.shippedFolder.empty()) return true;
    const fs::path folder = ShippedPackageFolder();
    std::vector<std::string> names;
    return WriteBundleFiles(folder, true, names) &&
           Write(folder / ManifestFiles::kBuiltinListName,
                 ManifestFiles::BuiltinListJson(d_.package, names)) &&
           WriteManifestFiles(folder);
  }

  const PackDescription& d_;
  const PackOptions& options_;
  PackResult& result_;
  std::vector<std::vector<uint8_t>> files_;  // bytes of each manifest bundle, in manifest order
  // Whether the bundle at the same index also goes into the shipped folder.
  std::vector<bool> shipped_;
  // Set by Collect and left unchanged afterwards, as are the three file names; the later stages
  // only read them.
  std::string manifestJson_;
  std::string manifestName_;
  std::string hashName_;
  std::string versionName_;
};

}  // namespace

PackResult PackageBuilder::Build(std::string_view descriptionJson, const PackOptions& options) {
  PackResult result;
  std::optional<PackDescription> description =
      PackDescription::Parse(descriptionJson, &result.error);
  if (!description) return result;
  // With an empty folder the joined paths would be bare file names, and the build would write into
  // the current directory.
  if (options.outputFolder.empty()) {
    result.error = "no output folder given";
    return result;
  }
  result.ok = Session(*description, options, result).Run();
  // A failed build returns no manifest, but written still lists the files that were put in place
  // before the failure.
  if (!result.ok) result.manifest = {};
  return result;
}

// Takes the options by value because it may fill in the content folder. For a bare "pack.json"
// parent_path is empty, and the sources are then read relative to the current directory, which is
// where that file lies.
PackResult PackageBuilder::BuildFromFile(const std::filesystem::path& description,
                                         PackOptions options) {
  std::optional<std::string> text = engine::files::ReadText(description);
  if (!text) {
    PackResult result;
    result.error = "cannot read the description " + description.string();
    return result;
  }
  if (options.contentFolder.empty()) options.contentFolder = description.parent_path();
  return Build(*text, options);
}

}  // namespace pack
