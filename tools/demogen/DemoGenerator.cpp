// A run checks and reads every input first (scale, module, symbols, signing key, channel and
// local version), so a bad argument leaves the output folder as it was. Then it replaces
// "<out>/server", "<out>/shipped" and "<out>/sources" whole and builds the packages one after the
// other: copy the package's hand-written content into "<out>/sources/<Package>/", generate its
// payload there (and for the code package the module's raw files), write the description extended
// with what was generated beside them as "description.json", and build the package from that file
// as vantor-pack does. The sources stay, so a team can edit one of them and build that one package
// again. Last come the two files the start-up asks for outside the package folder: the probe file
// at the server's root and the default package's version file under the network-check address
// "<channel>/<local version>/", which has no platform segment, and the catalog content set of the
// catalog-backed stream under "<out>/server/asset/".
#include "tools/demogen/DemoGenerator.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/hotupdate/ElfImageCheck.h"
#include "engine/io/Files.h"
#include "engine/kessa/ManifestFiles.h"
#include "tools/demogen/CatalogContent.h"
#include "tools/demogen/CodePackage.h"
#include "tools/demogen/PayloadPlan.h"
#include "tools/demogen/SourceFolder.h"
#include "tools/pack/PackageBuilder.h"

namespace demogen {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using kessa::ManifestFiles;

// Works on the description after the generated items were added. Those carry no "shipped" key and
// so count as not shipped, and a list that is absent or not an array is passed over.
bool AnyShipped(const Json& description) {
  for (const char* list : {"bundles", "rawFiles"}) {
    auto it = description.find(list);
    if (it == description.end() || !it->is_array()) continue;
    for (const Json& item : *it) {
      if (item.value("shipped", false)) return true;
    }
  }
  return false;
}

class Session {
 public:
  Session(const DemoOptions& options, DemoResult& result) : o_(options), result_(result) {}

  bool Run() {
    return CheckOptions() && ReadInputs() && ClearOutput() && BuildPackages() &&
           WriteNetworkFiles() && WriteCatalogContent();
  }

 private:
  // Returns false so that a caller can report and leave in one expression, as in "condition ||
  // Fail(text)". A second call would replace the first text, so callers return at once.
  bool Fail(std::string error) {
    result_.error = std::move(error);
    return false;
  }

  bool CheckOptions() {
    if (o_.outputFolder.empty()) return Fail("no output folder given");
    if (o_.modulePath.empty()) return Fail("no logic module given");
    // NaN compares false with everything and would slip through both range tests, hence isfinite
    // first. A scale of 20 is accepted; 0 and 20.5 are refused.
    if (!std::isfinite(o_.scale) || o_.scale <= 0 || o_.scale > DemoGenerator::kMaxScale)
      return Fail(
          fmt::format("the scale must be above 0 and at most {}", DemoGenerator::kMaxScale));
    return true;
  }

  // Loads the module and refuses it here, before the output is cleared, when CheckElfImage returns
  // a problem text; an empty text means it passed.
  bool ReadModule() {
    auto module = engine::files::ReadBytes(o_.modulePath);
    if (!module) return Fail("cannot read the logic module " + o_.modulePath.string());
    const std::string problem = engine::hotupdate::CheckElfImage(*module);
    if (!problem.empty())
      return Fail("the logic module " + o_.modulePath.string() +
                  " is not a loadable shared object: " + problem);
    module_ = std::move(*module);
    // Without a symbols path, symbols_ stays nullopt, which is how CodePackage::Add learns that
    // there are none.
    if (o_.symbolsPath.empty()) return true;
    symbols_ = engine::files::ReadBytes(o_.symbolsPath);
    return symbols_ || Fail("cannot read the symbols " + o_.symbolsPath.string());
  }

  // A built-in text of the demo that names a folder of the server, such as "channel".
  std::optional<std::string> ReadSetting(std::string_view name) {
    const fs::path path = o_.demoFolder / "resources" / (std::string(name) + ".txt");
    auto text = engine::files::ReadText(path);
    if (!text) {
      Fail("cannot read " + path.string());
      return std::nullopt;
    }
    // The channel goes through the same parser as the local version, so both must satisfy the
    // rules for a version text before they become folder names.
    std::string error;
    auto value = ManifestFiles::ParseVersionText(*text, &error);
    if (!value) Fail(path.string() + ": " + error);
    return value;
  }

  bool ReadInputs() {
    if (!ReadModule()) return false;
    const fs::path keyPath = o_.demoFolder / DemoGenerator::kPrivateKeyFile;
    auto key = engine::files::ReadText(keyPath);
    if (!key) return Fail("cannot read the signing key " + keyPath.string());
    key_ = std::move(*key);
    auto channel = ReadSetting("channel");
    // The local version is read only once the channel was, so a second failure cannot overwrite
    // the first error. In either case Fail has already run, and the test below only has to return.
    auto localVersion = channel ? ReadSetting("localversion") : std::nullopt;
    if (!localVersion) return false;
    channel_ = *channel;
    localVersion_ = *localVersion;
    // Set before anything is built, because BuildPackage hands this folder to the package builder
    // as its output folder.
    result_.versionFolder =
        o_.outputFolder / "server" / channel_ / DemoGenerator::kPlatform / localVersion_;
    return true;
  }

  // Removing a path that does not exist is no error for remove_all, so a first run into a fresh
  // folder passes.
  bool RemoveAll(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec || Fail("cannot remove " + path.string() + ": " + ec.message());
  }

  bool ClearOutput() {
    return RemoveAll(o_.outputFolder / "server") && RemoveAll(o_.outputFolder / "shipped") &&
           RemoveAll(o_.outputFolder / DemoGenerator::kSourcesName);
  }

  // Reads a package's description and insists that it names the package whose folder it lies in,
  // so a description copied to another folder is caught.
  std::optional<Json> ReadDescription(const std::string& package, const fs::path& folder) {
    const fs::path path = folder / "description.json";
    auto text = engine::files::ReadText(path);
    if (!text) {
      Fail("cannot read " + path.string());
      return std::nullopt;
    }
    // With exceptions turned off, broken JSON comes back as a discarded value. The object test
    // must precede value(), which throws on anything but an object.
    Json description = Json::parse(*text, nullptr, false);
    if (description.is_discarded() || !description.is_object() ||
        description.value("package", "") != package) {
      Fail(path.string() + " is not the JSON description of " + package);
      return std::nullopt;
    }
    return description;
  }

  bool AddPayload(const std::string& package, const fs::path& folder, Json& description,
                  const SourceFolder& sources) {
    const fs::path path = folder / "payload.json";
    if (!engine::files::Exists(path)) return true;
    auto text = engine::files::ReadText(path);
    if (!text) return Fail("cannot read " + path.string());
    std::string error;
    auto plan = PayloadPlan::Parse(*text, &error);
    if (!plan || !plan->Apply(package, o_.scale, description, sources, &error))
      return Fail(path.string() + ": " + error);
    return true;
  }

  bool Stage(const std::string& package, Json& description, const SourceFolder& sources) {
    const fs::path folder = o_.demoFolder / "packages" / package;
    auto read = ReadDescription(package, folder);
    if (!read) return false;
    description = std::move(*read);
    std::string error;
    if (!sources.CopyTree(folder / "content", &error)) return Fail(package + ": " + error);
    if (!AddPayload(package, folder, description, sources)) return false;
    if (package != DemoGenerator::kCodePackage) return true;
    return CodePackage::Add(module_, symbols_, description, sources, &error) ||
           Fail(package + ": " + error);
  }

  bool BuildPackage(const std::string& package) {
    const SourceFolder sources(o_.outputFolder / DemoGenerator::kSourcesName / package);
    Json description;
    if (!Stage(package, description, sources)) return false;
    std::string error;
    if (!sources.Write(DemoGenerator::kDescriptionName, description.dump(2) + "\n", &error))
      return Fail(package + ": " + error);
    pack::PackOptions pack;
    pack.outputFolder = result_.versionFolder;
    if (AnyShipped(description)) pack.shippedFolder = o_.outputFolder / "shipped";
    pack.signingKeyPem = key_;
    pack::PackResult built = pack::PackageBuilder::BuildFromFile(
        sources.root() / DemoGenerator::kDescriptionName, pack);
    if (!built.ok) return Fail(package + ": " + built.error);
    result_.totalBytes += built.manifest.TotalSize();
    result_.fileCount += built.manifest.bundles.size();
    result_.manifests.push_back(std::move(built.manifest));
    return true;
  }

  bool BuildPackages() {
    for (const std::string& package : DemoGenerator::Packages()) {
      if (!BuildPackage(package)) return false;
    }
    return true;
  }

  bool Write(const fs::path& path, std::string_view text) {
    return engine::files::WriteAtomic(path, text) || Fail("cannot write " + path.string());
  }

  // Relies on DefaultPackage being first in Packages(), because manifests are stored in that
  // order. The probe file is written empty; the version file holds just the version text.
  bool WriteNetworkFiles() {
    const kessa::Manifest& defaults = result_.manifests.front();
    const fs::path server = o_.outputFolder / "server";
    const std::string versionFile = ManifestFiles::VersionFileName(defaults.package).value();
    return Write(server / DemoGenerator::kProbeFileName, "") &&
           Write(server / channel_ / localVersion_ / versionFile, defaults.version);
  }

  // The catalog-backed stream's content set, beside the packages.
  bool WriteCatalogContent() {
    std::string error;
    return CatalogContent::Write(o_.outputFolder, channel_, localVersion_, &error) || Fail(error);
  }

  const DemoOptions& o_;
  DemoResult& result_;
  // The module and symbols go only into the code package, while key_ signs every package.
  std::vector<uint8_t> module_;
  std::optional<std::vector<uint8_t>> symbols_;
  std::string key_;
  std::string channel_;
  std::string localVersion_;
};

}  // namespace

// The order is part of the contract: it fixes the order of the manifests, and the first entry is
// the one WriteNetworkFiles treats as the default package.
const std::vector<std::string>& DemoGenerator::Packages() {
  static const std::vector<std::string> packages = {"DefaultPackage", "CSharpPackage",
                                                    "SoundPackage", "VideoPackage"};
  return packages;
}

// On failure the manifests of packages already built are dropped, but the byte and file counts
// keep what was added so far, so read them only when ok is set.
DemoResult DemoGenerator::Generate(const DemoOptions& options) {
  DemoResult result;
  result.ok = Session(options, result).Run();
  if (!result.ok) result.manifests.clear();
  return result;
}

}  // namespace demogen
