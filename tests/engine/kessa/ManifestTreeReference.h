/*
 * Turns a JSON text into a Manifest or into one error text, by building the whole tree first and
 * then looking up each field in a fixed order. The bundles are filled in one pass, then indexed by
 * name, and only then are dependencies and assets resolved, since both may name any bundle. Each
 * check that fails stores its message through Fail and returns false, and the callers pass that
 * false straight up, so the first fault found is the one reported. Texts are moved out of the tree
 * on the way, so a field is good for one reading.
 */
#pragma once
// The manifest reader's reference for its tests: the same checks, run as a walk of the whole JSON
// tree in the order they are documented (top object, every bundle, every bundle's dependencies,
// the assets). The streaming reader must agree with it on every text, fault texts included.
#include <fmt/format.h>

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kessa/Manifest.h"
#include "engine/kessa/NameCheck.h"

namespace kessa_test {

using kessa::AssetType;
using kessa::AssetTypeFromName;
using kessa::Manifest;
using kessa::ManifestAsset;
using kessa::ManifestBundle;
using kessa::NameCheck;

class ManifestTreeReference {
 public:
  // Gives the manifest, or nullopt with the reason in `error`, which may be null. On success
  // `error` is left untouched. The object may be used again for another text.
  std::optional<Manifest> Read(std::string_view json, std::string* error);

 private:
  using Json = nlohmann::json;

  // A list or object is named by its kind, not written out.
  static std::string FormatText(const Json& value) {
    // Keeps the message short however large the value is. A text keeps its quotes, so "1" gives:
    // format is "1", not 1.
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    return value.dump();
  }
  std::optional<Manifest> ReadAll(std::string_view json);
  bool Fail(const std::string& field, const std::string& problem);
  bool OnlyKnownKeys(const Json& object, const std::string& field,
                     std::initializer_list<std::string_view> keys);
  bool ReadText(Json& object, const std::string& field, std::string_view key, std::string& out);
  bool ReadBool(const Json& object, const std::string& field, std::string_view key, bool& out);
  bool ReadCount(const Json& value, const std::string& field, uint64_t& out);
  bool ReadTags(Json& object, const std::string& field, std::vector<std::string>& out);
  // A reference is either a bundle's name or its index; both end up as an index in `out`.
  bool ReadBundleReference(const Json& value, const std::string& field, const Manifest& manifest,
                           size_t& out);
  bool ReadTop(Json& root, Manifest& manifest);
  bool ReadBundle(Json& value, const std::string& field, ManifestBundle& bundle);
  bool ReadDependencies(const Json& value, const std::string& field, Manifest& manifest,
                        size_t index);
  bool ReadAsset(Json& value, const std::string& field, const Manifest& manifest,
                 ManifestAsset& asset);

  // The reason of the failed check, kept until the next Read clears it.
  std::string error_;
};

inline std::optional<Manifest> ManifestTreeReference::Read(std::string_view json,
                                                           std::string* error) {
  error_.clear();
  std::optional<Manifest> manifest = ReadAll(json);
  if (!manifest && error) *error = error_;
  return manifest;
}

inline std::optional<Manifest> ManifestTreeReference::ReadAll(std::string_view json) {
  // Checked before parsing, so that no tree is built for a text over the limit.
  if (json.size() > Manifest::kMaxJsonSize) {
    Fail("manifest", fmt::format("is larger than {} bytes", Manifest::kMaxJsonSize));
    return std::nullopt;
  }
  // The last argument turns exceptions off: a text that is no JSON comes back as a discarded
  // value. The whole text must be one JSON value, so anything but white space after it fails as
  // well.
  Json root = Json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded()) {
    Fail("manifest", "is not valid JSON");
    return std::nullopt;
  }
  Manifest manifest;
  // A fault leaves `manifest` partly filled; it is dropped here and never reaches the caller.
  if (!ReadTop(root, manifest)) return std::nullopt;
  return manifest;
}

// Returns false so that a check can fail in one statement. "bundles[0].size" and "is negative"
// become "bundles[0].size is negative".
inline bool ManifestTreeReference::Fail(const std::string& field, const std::string& problem) {
  error_ = field + " " + problem;
  return false;
}

inline bool ManifestTreeReference::OnlyKnownKeys(const Json& object, const std::string& field,
                                                 std::initializer_list<std::string_view> keys) {
  // Comes before the key lookups of the callers, so a list or a number in place of an object is
  // named as such and not as a missing field.
  if (!object.is_object()) return Fail(field, "is not an object");
  // Json iterates its keys in sorted order, so of several unknown keys the smallest is named,
  // wherever it stands in the text.
  for (const auto& item : object.items()) {
    bool known = false;
    for (std::string_view key : keys) known = known || item.key() == key;
    if (!known) return Fail(field, "has the unknown key " + NameCheck::Quote(item.key()));
  }
  return true;
}

// For a required text: a missing key and a value of another type give different reasons. A null
// counts as present and so "is not a text".
inline bool ManifestTreeReference::ReadText(Json& object, const std::string& field,
                                            std::string_view key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end()) return Fail(fmt::format("{}.{}", field, key), "is missing");
  if (!it->is_string()) return Fail(fmt::format("{}.{}", field, key), "is not a text");
  out = std::move(it->get_ref<std::string&>());  // the tree is thrown away after reading
  return true;
}

inline bool ManifestTreeReference::ReadBool(const Json& object, const std::string& field,
                                            std::string_view key, bool& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;  // optional, keeps its default
  // There is no conversion: 0, 1 and null are refused like any other value that is not a boolean.
  if (!it->is_boolean()) return Fail(fmt::format("{}.{}", field, key), "is not true or false");
  out = it->get<bool>();
  return true;
}

inline bool ManifestTreeReference::ReadCount(const Json& value, const std::string& field,
                                             uint64_t& out) {
  // The order of these tests matters, as each later kind includes the earlier ones. The parser
  // holds whole numbers without a minus sign as unsigned, so an integer that gets past this test
  // had a minus sign, -0 included. What is then still a number is floating point, such as 1.5 or
  // 1e2.
  if (value.is_number_unsigned()) {
    out = value.get<uint64_t>();
    return true;
  }
  if (value.is_number_integer()) return Fail(field, "is negative");
  if (value.is_number()) return Fail(field, "is not a whole number");
  return Fail(field, "is not a number");
}

// Appends to `out`, which has to come in empty; the caller hands over the tags of a bundle that
// was just created.
inline bool ManifestTreeReference::ReadTags(Json& object, const std::string& field,
                                            std::vector<std::string>& out) {
  auto it = object.find("tags");
  if (it == object.end()) return true;
  const std::string tagsField = field + ".tags";
  if (!it->is_array()) return Fail(tagsField, "is not a list");
  // The count comes before the entries, so a list that is too long is named for its length even
  // when its first entry is no text.
  if (it->size() > Manifest::kMaxTagsPerBundle)
    return Fail(tagsField, fmt::format("holds more than {} tags", Manifest::kMaxTagsPerBundle));
  for (size_t i = 0; i < it->size(); ++i) {
    if (!(*it)[i].is_string()) return Fail(fmt::format("{}[{}]", tagsField, i), "is not a text");
    out.push_back(std::move((*it)[i].get_ref<std::string&>()));
  }
  return true;
}

inline bool ManifestTreeReference::ReadBundleReference(const Json& value, const std::string& field,
                                                       const Manifest& manifest, size_t& out) {
  if (value.is_string()) {
    const std::string name = value.get<std::string>();
    // Needs the index that ReadTop builds once all bundle names are read; a name found here may
    // belong to a later bundle or to the referring one itself.
    std::optional<size_t> index = manifest.FindBundle(name);
    if (!index) return Fail(field, "names no bundle of the manifest: " + NameCheck::Quote(name));
    out = *index;
    return true;
  }
  uint64_t index = 0;
  if (!ReadCount(value, field, index)) return false;
  // Compared at the full 64 bits, before the cast to size_t could cut a large value down to a
  // valid index. With 3 bundles, 2 passes and 3 gives "refers to bundle 3 of 3".
  if (index >= manifest.bundles.size())
    return Fail(field, fmt::format("refers to bundle {} of {}", index, manifest.bundles.size()));
  out = static_cast<size_t>(index);
  return true;
}

inline bool ManifestTreeReference::ReadTop(Json& root, Manifest& manifest) {
  if (!OnlyKnownKeys(root, "manifest",
                     {"format", "package", "version", "keepExtension", "bundles", "assets"}))
    return false;
  auto format = root.find("format");
  if (format == root.end()) return Fail("format", "is missing");
  // The type is tested first because Json compares numbers across kinds: 1.0 equals 1 but is
  // floating point, and is refused as "is 1.0, not 1".
  if (!format->is_number_integer() || *format != Manifest::kFormat)
    return Fail("format", fmt::format("is {}, not {}", FormatText(*format), Manifest::kFormat));
  if (!ReadText(root, "manifest", "package", manifest.package) ||
      !ReadText(root, "manifest", "version", manifest.version) ||
      !ReadBool(root, "manifest", "keepExtension", manifest.keepExtension))
    return false;
  auto bundles = root.find("bundles");
  auto assets = root.find("assets");
  // Both lists are checked for type and then for length before any entry is read. A wrong "assets"
  // is therefore reported ahead of any fault inside a bundle.
  if (bundles == root.end() || !bundles->is_array()) return Fail("bundles", "is not a list");
  if (assets == root.end() || !assets->is_array()) return Fail("assets", "is not a list");
  if (bundles->size() > Manifest::kMaxBundles)
    return Fail("bundles", fmt::format("holds more than {} bundles", Manifest::kMaxBundles));
  if (assets->size() > Manifest::kMaxAssets)
    return Fail("assets", fmt::format("holds more than {} assets", Manifest::kMaxAssets));
  // Sized once up front, so the references handed to ReadBundle stay valid while the loop runs.
  manifest.bundles.resize(bundles->size());
  for (size_t i = 0; i < bundles->size(); ++i) {
    if (!ReadBundle((*bundles)[i], fmt::format("bundles[{}]", i), manifest.bundles[i]))
      return false;
  }
  manifest.BuildIndex();  // bundles are referred to by name below
  for (size_t i = 0; i < bundles->size(); ++i) {
    if (!ReadDependencies((*bundles)[i], fmt::format("bundles[{}]", i), manifest, i)) return false;
  }
  manifest.assets.resize(assets->size());
  for (size_t i = 0; i < assets->size(); ++i) {
    if (!ReadAsset((*assets)[i], fmt::format("assets[{}]", i), manifest, manifest.assets[i]))
      return false;
  }
  return true;
}

// Reads all of a bundle but its dependencies, whose key is let through here and read in the next
// pass. The order of the lookups decides which fault is named: a bad tag comes before a bad size.
inline bool ManifestTreeReference::ReadBundle(Json& value, const std::string& field,
                                              ManifestBundle& bundle) {
  if (!OnlyKnownKeys(value, field,
                     {"name", "size", "sha256", "tags", "dependencies", "raw", "extension"}))
    return false;
  if (!ReadText(value, field, "name", bundle.name) ||
      !ReadText(value, field, "sha256", bundle.sha256) ||
      !ReadBool(value, field, "raw", bundle.raw) || !ReadTags(value, field, bundle.tags))
    return false;
  auto size = value.find("size");
  if (size == value.end()) return Fail(field + ".size", "is missing");
  if (!ReadCount(*size, field + ".size", bundle.size)) return false;
  // The key may be left out, but when it is there it must hold a text.
  if (value.contains("extension")) return ReadText(value, field, "extension", bundle.extension);
  return true;
}

// Runs after ReadBundle has passed for all bundles, so `value` is known to be an object. Repeats
// and a bundle that names itself are not looked for here.
inline bool ManifestTreeReference::ReadDependencies(const Json& value, const std::string& field,
                                                    Manifest& manifest, size_t index) {
  auto it = value.find("dependencies");
  if (it == value.end()) return true;
  const std::string depsField = field + ".dependencies";
  if (!it->is_array()) return Fail(depsField, "is not a list");
  if (it->size() > Manifest::kMaxDependenciesPerBundle)
    return Fail(depsField,
                fmt::format("holds more than {} bundles", Manifest::kMaxDependenciesPerBundle));
  for (size_t i = 0; i < it->size(); ++i) {
    size_t dependency = 0;
    if (!ReadBundleReference((*it)[i], fmt::format("{}[{}]", depsField, i), manifest, dependency))
      return false;
    manifest.bundles[index].dependencies.push_back(dependency);
  }
  return true;
}

inline bool ManifestTreeReference::ReadAsset(Json& value, const std::string& field,
                                             const Manifest& manifest, ManifestAsset& asset) {
  if (!OnlyKnownKeys(value, field, {"location", "bundle", "type"})) return false;
  std::string type;
  if (!ReadText(value, field, "location", asset.location) || !ReadText(value, field, "type", type))
    return false;
  // The type is settled before the bundle is looked at, so an asset with both wrong is reported
  // for its type.
  std::optional<AssetType> parsed = AssetTypeFromName(type);
  if (!parsed) return Fail(field + ".type", "is not a known type: " + NameCheck::Quote(type));
  asset.type = *parsed;
  auto bundle = value.find("bundle");
  if (bundle == value.end()) return Fail(field + ".bundle", "is missing");
  return ReadBundleReference(*bundle, field + ".bundle", manifest, asset.bundle);
}

}  // namespace kessa_test
