/*
 * Takes a manifest from text to active version on one std::async thread. The Input is moved into
 * the worker and the Output comes back through the future. Run first lets Prepare obtain, verify
 * and save the manifest; only when that gives no error does it list the cached files and pass them
 * to CacheCheck. The future yields its result once, so after Take finished() stays true.
 */
#include "engine/kessa/ManifestWork.h"

#include <fmt/format.h>

#include <chrono>

#include "engine/io/Files.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/kessa/NameCheck.h"

namespace kessa {

// The async policy is required: a deferred task would never report ready to wait_for, and
// finished() would stay false.
ManifestWork::ManifestWork(Input input) : work_(std::async(std::launch::async, &ManifestWork::Run, std::move(input))) {}

ManifestWork::~ManifestWork() {
  // Destroying the object early blocks until the worker has ended.
  if (work_.valid()) work_.wait();
}

bool ManifestWork::finished() const {
  return !work_.valid() || work_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

ManifestWork::Output ManifestWork::Take() {
  // A second Take gives an empty error together with a null manifest.
  if (!work_.valid()) return {};
  return work_.get();
}

ManifestWork::Output ManifestWork::Run(Input input) {
  Output output;
  output.error = Prepare(input, output);
  if (!output.error.empty()) return output;
  std::vector<CacheCheck::Entry> entries;
  for (const ManifestBundle& bundle : output.manifest->bundles) {
    const std::string name = ManifestFiles::BundleFileName(bundle, input.keepExtension).value_or(bundle.sha256);
    const std::filesystem::path path = input.cache.FilePath(name);
    std::error_code ec;
    // symlink_status looks at the link itself, so even a link that points nowhere gets an entry
    // instead of passing for an absent file.
    if (input.known.count(name) || !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
    entries.push_back({name, path, bundle.size, bundle.sha256});
  }
  output.check = CacheCheck::RunNow(std::move(entries), input.level);
  return output;
}

// The manifest, saved and active; or the reason it is refused.
std::string ManifestWork::Prepare(Input& input, Output& output) {
  const std::string& package = input.cache.package();
  if (!input.json) {
    std::string why;
    auto saved = input.cache.ReadManifest(input.version, &why);
    if (!saved) return "the saved manifest cannot be used: " + why;
    output.fromCache = true;
    output.manifest = std::make_shared<const Manifest>(std::move(*saved));
  } else {
    const std::string& json = *input.json;
    const std::string digest = ManifestDigest::Sha256Hex(json);
    // The digest is compared before parsing, so a text other than the published one never reaches
    // the parser.
    if (digest != input.hash) return fmt::format("the manifest's SHA-256 {} is not the published {}", digest, input.hash);
    std::string error;
    auto manifest = Manifest::Parse(json, &error);
    if (!manifest) return error;
    if (manifest->package != package) return "the manifest belongs to package " + NameCheck::Quote(manifest->package);
    if (manifest->version != input.version) return "the manifest is of version " + NameCheck::Quote(manifest->version);
    // Saving waits until package and version match, so a manifest refused above leaves nothing in
    // the cache.
    if (!input.cache.SaveManifest(input.version, json, input.hash)) return "the manifest cannot be saved in the cache folder";
    output.manifest = std::make_shared<const Manifest>(std::move(*manifest));
  }
  // Written last: the active version is changed only once its manifest is saved or was read back.
  // On failure output.manifest is already set, so error decides.
  if (!input.cache.WriteActiveVersion(input.version)) return "the active version cannot be saved";
  return {};
}

}  // namespace kessa
