#pragma once
// The demo content generator: builds the four packages of the start-up from the hand-written
// sources under the demo folder (each "packages/<Package>/" with its description.json, content/
// and an optional payload.json of generated items) plus the given logic module, into a content
// server's folder "<out>/server/<channel>/android/<local version>/" and a shipped folder
// "<out>/shipped/". Every package's full sources stay in "<out>/sources/<Package>/" with the
// complete description beside them ("description.json", its sources relative to that folder), so
// vantor-pack rebuilds any one package from them. Channel and local version come from the demo's
// built-in resources. The same input gives the same bytes; the tool and the tests both call
// Generate.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kessa/Manifest.h"

namespace demogen {

struct DemoOptions {
  std::filesystem::path outputFolder;  // gets server/, shipped/ and sources/, replaced whole
  std::filesystem::path modulePath;    // the built logic module, a shared object
  std::filesystem::path symbolsPath;   // its debug symbols; empty: none
  std::filesystem::path demoFolder;    // holds packages/, keys/ and resources/
  double scale = 1.0;                  // multiplies the size of every generated item
};

struct DemoResult {
  bool ok = false;
  std::string error;                       // the first fault, when not ok
  std::vector<kessa::Manifest> manifests;  // one per package, in the order of Packages()
  std::filesystem::path versionFolder;     // where the package files are served from
  uint64_t totalBytes = 0;                 // of every bundle file of every package
  size_t fileCount = 0;                    // bundle files of every package
};

class DemoGenerator {
 public:
  static constexpr std::string_view kCodePackage = "CSharpPackage";
  static constexpr std::string_view kPlatform = "android";
  static constexpr std::string_view kProbeFileName = "CheckNetConnection.txt";
  static constexpr std::string_view kPrivateKeyFile = "keys/demo-private-key.pem";
  static constexpr std::string_view kSourcesName = "sources";
  static constexpr std::string_view kDescriptionName = "description.json";
  static constexpr double kMaxScale = 20;

  // "DefaultPackage", "CSharpPackage", "SoundPackage", "VideoPackage".
  static const std::vector<std::string>& Packages();

  static DemoResult Generate(const DemoOptions& options);
};

}  // namespace demogen
