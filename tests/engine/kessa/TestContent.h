#pragma once
// Builds package versions for the package manager's tests the way the content server holds them:
// bundle files named by their SHA-256 (with their extension when the package keeps it), the
// manifest, its digest and the version file, all in one folder.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/bundle/BundleWriter.h"
#include "engine/kessa/Manifest.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestFiles.h"

namespace kessa_test {

struct TestAsset {
  std::string location;
  kessa::AssetType type;
  std::string bytes;
};

class TestContent {
 public:
  TestContent(std::string package, std::string version) {
    manifest.package = std::move(package);
    manifest.version = std::move(version);
  }

  // A bundle file of assets; answers its index.
  size_t AddBundle(const std::string& name, const std::vector<TestAsset>& assets,
                   std::vector<std::string> tags = {}, std::vector<size_t> dependencies = {}) {
    engine::BundleWriter writer;
    for (const TestAsset& a : assets) writer.Add(a.location, KindOf(a.type), a.bytes);
    std::vector<uint8_t> built = writer.Build();
    size_t index = AddFile(name, std::string(built.begin(), built.end()), false, "bundle");
    manifest.bundles[index].tags = std::move(tags);
    manifest.bundles[index].dependencies = std::move(dependencies);
    for (const TestAsset& a : assets) manifest.assets.push_back({a.location, index, a.type});
    return index;
  }

  // A raw file, listed under its own name as a location.
  size_t AddRaw(const std::string& location, std::string bytes, std::vector<std::string> tags = {}) {
    size_t index = AddFile(location, std::move(bytes), true, "rawfile");
    manifest.bundles[index].tags = std::move(tags);
    manifest.assets.push_back({location, index, kessa::AssetType::Raw});
    return index;
  }

  const std::string& BytesOf(size_t bundle) const { return bytes_.at(bundle); }
  std::string ServerName(size_t bundle) const {
    return *kessa::ManifestFiles::BundleFileName(manifest.bundles[bundle], manifest.keepExtension);
  }
  std::string CacheName(size_t bundle, bool keepExtension = false) const {
    return *kessa::ManifestFiles::BundleFileName(manifest.bundles[bundle], keepExtension);
  }
  std::string Json() const { return manifest.ToJson(); }

  // Writes every file a content server holds for this version into folder.
  void WriteServer(const std::filesystem::path& folder, bool withVersionFile = true) const {
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < manifest.bundles.size(); ++i) Write(folder / ServerName(i), bytes_[i]);
    const std::string json = Json();
    Write(folder / *kessa::ManifestFiles::ManifestFileName(manifest.package, manifest.version), json);
    Write(folder / *kessa::ManifestFiles::HashFileName(manifest.package, manifest.version),
          kessa::ManifestFiles::HashText(json));
    if (withVersionFile)
      Write(folder / *kessa::ManifestFiles::VersionFileName(manifest.package), manifest.version);
  }

  // Puts the files of the given bundles in the shipped folder with the builder's list.
  void WriteShipped(const std::filesystem::path& shippedFolder, const std::vector<size_t>& bundles) const {
    auto folder = shippedFolder / kessa::ManifestFiles::kShippedRootName / manifest.package;
    std::filesystem::create_directories(folder);
    std::vector<std::string> names;
    for (size_t i : bundles) {
      Write(folder / ServerName(i), bytes_[i]);
      names.push_back(ServerName(i));
    }
    Write(folder / kessa::ManifestFiles::kBuiltinListName,
          kessa::ManifestFiles::BuiltinListJson(manifest.package, names));
  }

  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static engine::BundleAssetKind KindOf(kessa::AssetType type) {
    switch (type) {
      case kessa::AssetType::Text: return engine::BundleAssetKind::Text;
      case kessa::AssetType::Template: return engine::BundleAssetKind::Template;
      case kessa::AssetType::Scene: return engine::BundleAssetKind::Scene;
      default: return engine::BundleAssetKind::Binary;
    }
  }

  kessa::Manifest manifest;

 private:
  size_t AddFile(const std::string& name, std::string bytes, bool raw, std::string extension) {
    kessa::ManifestBundle bundle;
    bundle.name = name;
    bundle.size = bytes.size();
    bundle.sha256 = kessa::ManifestDigest::Sha256Hex(bytes);
    bundle.raw = raw;
    bundle.extension = std::move(extension);
    manifest.bundles.push_back(std::move(bundle));
    bytes_.push_back(std::move(bytes));
    return manifest.bundles.size() - 1;
  }

  std::vector<std::string> bytes_;
};

}  // namespace kessa_test
