// Parse reads the JSON shape (ManifestReader) and then checks the values (Problem); ToJson writes
// every field, so a written manifest reads back equal. Problem walks the package, the bundles and
// the assets in order and reports the first fault it meets.
#include "engine/kessa/Manifest.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestReader.h"
#include "engine/kessa/NameCheck.h"

namespace kessa {
namespace {

using Json = nlohmann::json;

// The checks below name a field only for a fault: a sound manifest of many entries is checked
// without building a text per field.
template <class Field>
std::string NameProblem(const Field& field, const std::string& name) {
  std::string problem = NameCheck::Problem(name);
  if (problem.empty()) return {};
  return fmt::format("{} {} {}", field(), NameCheck::Quote(name), problem);
}

// Checks what can be judged from this bundle alone; Problem compares names and digests across
// bundles, and DependencyProblem checks the indices. An empty result means no fault.
std::string BundleValueProblem(const ManifestBundle& bundle, size_t index) {
  // The inner lambda keeps part as a view, so the text passed in must outlive it; the callers pass
  // literals.
  auto field = [index](std::string_view part) {
    return [index, part] { return fmt::format("bundles[{}].{}", index, part); };
  };
  if (std::string p = NameProblem(field("name"), bundle.name); !p.empty()) return p;
  if (bundle.size > Manifest::kMaxBundleSize)
    return fmt::format("bundles[{}].size {} is above the limit of {} bytes", index, bundle.size,
                       Manifest::kMaxBundleSize);
  if (!ManifestDigest::IsSha256Hex(bundle.sha256))
    return fmt::format("bundles[{}].sha256 {} is not 64 lower-case hex digits", index,
                       NameCheck::Quote(bundle.sha256));
  // An empty extension is allowed, so it is kept away from the name check.
  if (!bundle.extension.empty()) {
    if (std::string p = NameProblem(field("extension"), bundle.extension); !p.empty()) return p;
  }
  if (bundle.tags.size() > Manifest::kMaxTagsPerBundle)
    return fmt::format("bundles[{}].tags holds more than {} tags", index,
                       Manifest::kMaxTagsPerBundle);
  const auto& tags = bundle.tags;
  // Sixteen tags need at most 120 comparisons and no allocation for the set.
  const bool pairwise = tags.size() <= 16;  // short lists are compared pairwise, long ones by set
  std::set<std::string_view> seen;
  for (size_t i = 0; i < tags.size(); ++i) {
    auto tagField = [index, i] { return fmt::format("bundles[{}].tags[{}]", index, i); };
    if (std::string p = NameProblem(tagField, tags[i]); !p.empty()) return p;
    // The pairwise search covers only the tags before i, and reaching the end of that range means
    // not found. For a, b, a it finds index 0 when i is 2, so tags[2] is reported. The set holds
    // views into the tags, which stay unchanged meanwhile.
    const bool repeated =
        pairwise ? std::find(tags.begin(), tags.begin() + i, tags[i]) != tags.begin() + i
                 : !seen.insert(tags[i]).second;
    if (repeated) return tagField() + " repeats a tag";
  }
  return {};
}

// seenBy[d] is the last bundle that named d, so repeats are found without a set per bundle.
std::string DependencyProblem(const Manifest& manifest, size_t index, std::vector<size_t>& seenBy) {
  const ManifestBundle& bundle = manifest.bundles[index];
  if (bundle.raw && !bundle.dependencies.empty())
    return fmt::format("bundles[{}].dependencies: a raw bundle cannot depend on other bundles",
                       index);
  if (bundle.dependencies.size() > Manifest::kMaxDependenciesPerBundle)
    return fmt::format("bundles[{}].dependencies holds more than {} bundles", index,
                       Manifest::kMaxDependenciesPerBundle);
  for (size_t i = 0; i < bundle.dependencies.size(); ++i) {
    const size_t dependency = bundle.dependencies[i];
    auto depField = [index, i] { return fmt::format("bundles[{}].dependencies[{}]", index, i); };
    // Must come before the lines below, which use the value as an index into bundles and seenBy.
    // With 3 bundles, 2 passes and 3 is refused.
    if (dependency >= manifest.bundles.size())
      return fmt::format("{} refers to bundle {} of {}", depField(), dependency,
                         manifest.bundles.size());
    // Only a direct self-reference is refused. Bundles 0 and 1 that need each other pass, and
    // DependencyClosure copes with such a cycle.
    if (dependency == index) return depField() + " refers to the bundle itself";
    if (manifest.bundles[dependency].raw) return depField() + " refers to a raw bundle";
    // If bundle 4 lists 1, 2, 1, the first entry sets seenBy[1] to 4 and the third finds it there.
    // When bundle 5 names 1 later, the stored 4 differs from 5, so that is no repeat and nothing
    // has to be cleared between bundles.
    if (seenBy[dependency] == index) return depField() + " repeats a dependency";
    seenBy[dependency] = index;
  }
  return {};
}

std::string AssetProblem(const Manifest& manifest, const ManifestAsset& asset, size_t index) {
  auto field = [index] { return fmt::format("assets[{}].location", index); };
  if (std::string p = NameProblem(field, asset.location); !p.empty()) return p;
  // The bundle index is checked before it is used to read the raw flag below.
  if (asset.bundle >= manifest.bundles.size())
    return fmt::format("assets[{}].bundle refers to bundle {} of {}", index, asset.bundle,
                       manifest.bundles.size());
  const bool rawBundle = manifest.bundles[asset.bundle].raw;
  if (rawBundle && asset.type != AssetType::Raw)
    return fmt::format("assets[{}].type: an asset of a raw bundle must be of type \"raw\"", index);
  if (!rawBundle && asset.type == AssetType::Raw)
    return fmt::format("assets[{}].type: a raw asset must live in a raw bundle", index);
  return {};
}

Json BundleJson(const ManifestBundle& bundle) {
  // Each inner list is a pair that starts with a string, so the library builds an object. Its keys
  // are kept sorted, so the order written here does not affect the output.
  return Json{
      {"name", bundle.name},          {"size", bundle.size}, {"sha256", bundle.sha256},
      {"tags", bundle.tags},          {"raw", bundle.raw},   {"dependencies", bundle.dependencies},
      {"extension", bundle.extension}};
}

}  // namespace

std::optional<Manifest> Manifest::Parse(std::string_view json, std::string* error) {
  std::string fault;
  // An empty fault counts as success below, so this relies on the reader to fill it whenever it
  // returns no manifest.
  std::optional<Manifest> manifest = ManifestReader().Read(json, &fault);
  if (manifest) fault = manifest->Problem();
  if (fault.empty()) {
    // Indexed only after the checks, when names and locations are known to be unique.
    manifest->BuildIndex();
    return manifest;
  }
  // The caller's text is written only on failure and keeps its old value on success.
  if (error) *error = "manifest refused: " + fault;
  return std::nullopt;
}

std::string Manifest::ToJson() const {
  Json bundleList = Json::array();
  for (const ManifestBundle& bundle : bundles) bundleList.push_back(BundleJson(bundle));
  Json assetList = Json::array();
  for (const ManifestAsset& asset : assets) {
    assetList.push_back({{"location", asset.location},
                         {"bundle", asset.bundle},
                         {"type", AssetTypeName(asset.type)}});
  }
  Json root{{"format", kFormat},     {"package", package},
            {"version", version},    {"keepExtension", keepExtension},
            {"bundles", bundleList}, {"assets", assetList}};
  // The replace handler turns invalid UTF-8 into the replacement character, where the default
  // handler would throw.
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string Manifest::Problem() const {
  auto top = [](std::string_view field) { return [field] { return std::string(field); }; };
  if (std::string p = NameProblem(top("package"), package); !p.empty()) return p;
  if (std::string p = NameProblem(top("version"), version); !p.empty()) return p;
  // Both list sizes are checked before anything is reserved or walked, which bounds the work
  // below.
  if (bundles.size() > kMaxBundles)
    return fmt::format("bundles holds more than {} bundles", kMaxBundles);
  if (assets.size() > kMaxAssets)
    return fmt::format("assets holds more than {} assets", kMaxAssets);
  // These containers hold views into the bundles' own strings, which is sound because nothing here
  // changes the manifest.
  std::unordered_set<std::string_view> names;
  std::unordered_map<std::string_view, uint64_t> sizeOfDigest;
  names.reserve(bundles.size());
  sizeOfDigest.reserve(bundles.size());
  for (size_t i = 0; i < bundles.size(); ++i) {
    if (std::string p = BundleValueProblem(bundles[i], i); !p.empty()) return p;
    if (!names.insert(bundles[i].name).second)
      return fmt::format("bundles[{}].name {} repeats another bundle's name", i,
                         NameCheck::Quote(bundles[i].name));
    // Two bundles may share a digest, as ManifestFiles names their file by it, but one content has
    // one size. Sizes 100 and 100 pass; with 100 and 120 the second bundle is reported.
    auto [known, added] = sizeOfDigest.emplace(bundles[i].sha256, bundles[i].size);
    if (!added && known->second != bundles[i].size)
      return fmt::format("bundles[{}].size differs from another bundle with the same sha256", i);
  }
  // One vector serves the whole loop. SIZE_MAX can be no bundle's index, so it stands for "not
  // named yet".
  std::vector<size_t> seenBy(bundles.size(), SIZE_MAX);
  for (size_t i = 0; i < bundles.size(); ++i) {
    if (std::string p = DependencyProblem(*this, i, seenBy); !p.empty()) return p;
  }
  std::unordered_set<std::string_view> locations;
  locations.reserve(assets.size());
  for (size_t i = 0; i < assets.size(); ++i) {
    if (std::string p = AssetProblem(*this, assets[i], i); !p.empty()) return p;
    if (!locations.insert(assets[i].location).second)
      return fmt::format("assets[{}].location {} repeats another asset's location", i,
                         NameCheck::Quote(assets[i].location));
  }
  return {};
}

void Manifest::BuildIndex() {
  // The stored counts start at SIZE_MAX, so the first call builds the maps even for empty lists.
  // Assets and bundles are judged apart: adding an asset does not rebuild the bundle and tag maps.
  if (!AssetsIndexed()) {
    index_.assets.clear();
    index_.assets.reserve(assets.size());
    // emplace keeps the entry that is there already, so a repeated location leads to its first
    // asset, as in the linear search of FindAsset.
    for (size_t i = 0; i < assets.size(); ++i) index_.assets.emplace(assets[i].location, i);
    index_.assetCount = assets.size();
  }
  if (!BundlesIndexed()) {
    index_.bundles.clear();
    index_.tags.clear();
    index_.bundles.reserve(bundles.size());
    for (size_t i = 0; i < bundles.size(); ++i) {
      index_.bundles.emplace(bundles[i].name, i);
      for (const std::string& tag : bundles[i].tags) {
        std::vector<size_t>& carriers = index_.tags[tag];
        // Since i only grows, each list comes out ascending, and a tag that one bundle repeats
        // would have i at the back already.
        if (carriers.empty() || carriers.back() != i) carriers.push_back(i);
      }
    }
    index_.bundleCount = bundles.size();
  }
}

const ManifestAsset* Manifest::FindAsset(std::string_view location) const {
  if (AssetsIndexed()) {
    auto it = index_.assets.find(location);
    // Points into the assets vector, so it is valid only until that vector changes.
    return it == index_.assets.end() ? nullptr : &assets[it->second];
  }
  // Without a current index the list is searched in order, which gives the same first match, only
  // slower.
  auto it = std::find_if(assets.begin(), assets.end(),
                         [&](const ManifestAsset& a) { return a.location == location; });
  return it == assets.end() ? nullptr : &*it;
}

std::optional<size_t> Manifest::FindBundle(std::string_view name) const {
  if (BundlesIndexed()) {
    auto it = index_.bundles.find(name);
    if (it == index_.bundles.end()) return std::nullopt;
    return it->second;
  }
  // The fallback for a list whose length differs from the indexed one; it too returns the first
  // match.
  for (size_t i = 0; i < bundles.size(); ++i) {
    if (bundles[i].name == name) return i;
  }
  return std::nullopt;
}

std::vector<size_t> Manifest::DependencyClosure(size_t bundle) const {
  std::vector<size_t> order;
  if (bundle >= bundles.size()) return order;
  // Depth-first with an explicit stack, so a long or cyclic chain cannot exhaust the call stack.
  std::vector<bool> visited(bundles.size(), false);
  // If 0 needs 1 and 2, and 1 needs 2, the stack grows to 0, 1, 2; then 2 and 1 are popped, 0
  // skips the visited 2, and the result is 2, 1, 0.
  std::vector<std::pair<size_t, size_t>> stack{{bundle, 0}};  // bundle, next dependency to visit
  visited[bundle] = true;
  while (!stack.empty()) {
    // Both names refer into the stack, so they must not be used after the push_back below, which
    // may move its elements.
    auto& [current, next] = stack.back();
    const std::vector<size_t>& deps = bundles[current].dependencies;
    // A bundle enters the result only when its last dependency has been dealt with, which puts the
    // dependencies first.
    if (next == deps.size()) {
      order.push_back(current);
      stack.pop_back();
      continue;
    }
    const size_t dependency = deps[next++];
    // Indices out of range are skipped, so a manifest that has not passed Problem can be walked
    // too.
    if (dependency >= bundles.size() || visited[dependency]) continue;
    // Marked when pushed, not when popped, so a bundle is on the stack at most once and a cycle
    // comes to an end.
    visited[dependency] = true;
    stack.push_back({dependency, 0});
  }
  return order;
}

std::vector<size_t> Manifest::BundlesWithTags(const std::vector<std::string>& tags) const {
  std::vector<size_t> found;
  if (BundlesIndexed()) {
    for (const std::string& tag : tags) {
      auto it = index_.tags.find(tag);
      if (it != index_.tags.end()) found.insert(found.end(), it->second.begin(), it->second.end());
    }
    // A bundle that carries two of the tags is collected twice. With lists 0, 2 and 1, 2 the
    // collected 0, 2, 1, 2 becomes 0, 1, 2.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }
  for (size_t i = 0; i < bundles.size(); ++i) {
    const auto& own = bundles[i].tags;
    // With no tags asked for, any_of is false for each bundle, so the result is empty, as on the
    // indexed path.
    bool match = std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) {
      return std::find(own.begin(), own.end(), tag) != own.end();
    });
    if (match) found.push_back(i);
  }
  return found;
}

uint64_t Manifest::TotalSize() const {
  uint64_t total = 0;
  // Bundles that share a digest count once each. Within the limits of Problem, 100000 bundles of
  // 16 GiB, the sum stays far below the range of 64 bits.
  for (const ManifestBundle& bundle : bundles) total += bundle.size;
  return total;
}

}  // namespace kessa
