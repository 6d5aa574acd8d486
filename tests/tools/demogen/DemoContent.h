#pragma once
// Helpers of the demo generator's tests: the fixture module, a run of the generator into a
// folder, and reading back one package as the content server serves it (version file, manifest,
// bundle files by name).
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/io/Files.h"
#include "engine/kessa/Manifest.h"
#include "engine/kessa/ManifestFiles.h"
#include "tools/demogen/DemoGenerator.h"

namespace demogen_test {

namespace fs = std::filesystem;

inline fs::path DemoFolder() { return fs::path(VANTOR_SOURCE_DIR) / "demo"; }

// Any small shared object serves as the module: the generator packs its bytes as they are.
inline fs::path FixtureModule() {
  return fs::path(VANTOR_BINARY_DIR) / "lib" / "libhotupdate_bare.so";
}

inline demogen::DemoResult Generate(const fs::path& out, double scale,
                                    const fs::path& symbols = {}) {
  demogen::DemoOptions options;
  options.outputFolder = out;
  options.modulePath = FixtureModule();
  options.symbolsPath = symbols;
  options.demoFolder = DemoFolder();
  options.scale = scale;
  return demogen::DemoGenerator::Generate(options);
}

inline fs::path VersionFolder(const fs::path& out) {
  return out / "server" / "debug" / "android" / "1.0.0";
}

// One package read back from the served folder the way a client reads it.
struct ServedPackage {
  kessa::Manifest manifest;
  std::string manifestJson;
  std::string hashText;
  fs::path folder;

  fs::path FileOf(const kessa::ManifestBundle& bundle) const {
    return folder / kessa::ManifestFiles::BundleFileName(bundle, manifest.keepExtension).value();
  }
  // The file of the bundle that holds the asset at location; empty when there is none.
  fs::path FileOfAsset(const std::string& location) const {
    const kessa::ManifestAsset* asset = manifest.FindAsset(location);
    return asset ? FileOf(manifest.bundles[asset->bundle]) : fs::path();
  }
  std::string Raw(const std::string& location) const {
    return engine::files::ReadText(FileOfAsset(location)).value_or("");
  }
};

// nullopt with the reason in *error when the package's files do not read back.
inline std::optional<ServedPackage> ReadServed(const fs::path& folder, const std::string& package,
                                               std::string* error) {
  using kessa::ManifestFiles;
  auto versionText = engine::files::ReadText(folder / *ManifestFiles::VersionFileName(package));
  if (!versionText) {
    *error = "no version file of " + package;
    return std::nullopt;
  }
  auto version = ManifestFiles::ParseVersionText(*versionText, error);
  if (!version) return std::nullopt;
  ServedPackage served;
  served.folder = folder;
  auto json = engine::files::ReadText(folder / *ManifestFiles::ManifestFileName(package, *version));
  auto hash = engine::files::ReadText(folder / *ManifestFiles::HashFileName(package, *version));
  if (!json || !hash) {
    *error = "no manifest or hash file of " + package;
    return std::nullopt;
  }
  auto manifest = kessa::Manifest::Parse(*json, error);
  if (!manifest) return std::nullopt;
  served.manifest = std::move(*manifest);
  served.manifestJson = std::move(*json);
  served.hashText = std::move(*hash);
  return served;
}

// Every file below folder (relative path -> bytes).
inline std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = *engine::files::ReadText(entry.path());
  }
  return files;
}

}  // namespace demogen_test
