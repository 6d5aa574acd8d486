#pragma once
// The package builder's input: a small JSON description of one package version (its name, version,
// bundles with their assets and source files, raw files, tags, dependencies, which files ship with
// the application). Parsing checks the shape and every name and source path before anything is
// read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/BundleAssetKind.h"

namespace pack {

class PackDescription {
 public:
  struct Asset {
    std::string location;  // the key the game asks for, and the asset's name in its bundle
    std::string source;    // path below the content folder, pieces separated by "/"
    engine::BundleAssetKind kind = engine::BundleAssetKind::Binary;
  };
  struct Bundle {
    std::string name;
    std::string extension = "bundle";
    std::vector<std::string> tags;
    std::vector<std::string> dependencies;  // names of other bundles of the description
    bool shipped = false;
    std::vector<Asset> assets;
  };
  struct RawFile {
    std::string location;  // also the name of the raw bundle that holds it
    std::string source;
    std::string extension = "rawfile";
    std::vector<std::string> tags;
    bool shipped = false;
    bool sign = false;  // add "<location>_sig": the Ed25519 signature of the file with the version
  };

  static constexpr std::string_view kSignatureSuffix = "_sig";
  static constexpr size_t kMaxSourceLength = 1024;

  std::string package;
  std::string version;
  bool keepExtension = false;
  std::vector<Bundle> bundles;
  std::vector<RawFile> rawFiles;

  // nullopt with the first fault in *error ("description: <field> <problem>").
  static std::optional<PackDescription> Parse(std::string_view json, std::string* error = nullptr);

  // Empty when the source path is relative and every piece passes the name check.
  static std::string SourceProblem(std::string_view source);
};

}  // namespace pack
