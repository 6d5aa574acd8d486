// Parsing runs in two passes: the first reads every field of the package, the bundles and the raw
// files, checking types, known keys and names; the second checks what needs the whole description
// (names used once across bundles, raw files and signatures; dependencies naming bundle files).
#include "tools/pack/PackDescription.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/kessa/NameCheck.h"

namespace pack {
namespace {

using Json = nlohmann::json;
using kessa::NameCheck;

// Reads JSON into a PackDescription. Its methods return false after leaving the fault in error, so
// they chain with && and stop at the first one. There is a single error text, so a caller must not
// go on after a failure, and whatever was filled by then is incomplete.
class Reader {
 public:
  std::string error;

  bool Fail(const std::string& field, const std::string& problem) {
    error = field + " " + problem;
    return false;
  }

  // Each reader of an object calls this first: it establishes that the value is an object and that
  // no key is misspelt, so an optional key that is missing afterwards really was left out.
  bool Keys(const Json& object, const std::string& field,
            std::initializer_list<std::string_view> known) {
    if (!object.is_object()) return Fail(field, "is not an object");
    for (const auto& item : object.items()) {
      if (std::find(known.begin(), known.end(), item.key()) == known.end())
        return Fail(field, "has the unknown key " + NameCheck::Quote(item.key()));
    }
    return true;
  }

  // For required keys: a missing key is a fault here, unlike in Flag and Names.
  bool Text(const Json& object, const std::string& field, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end()) return Fail(field + "." + key, "is missing");
    if (!it->is_string()) return Fail(field + "." + key, "is not a text");
    out = it->get<std::string>();
    return true;
  }

  // A required text that must also pass NameCheck, whose Problem returns an empty text for a
  // usable name.
  bool Name(const Json& object, const std::string& field, const char* key, std::string& out) {
    if (!Text(object, field, key, out)) return false;
    std::string problem = NameCheck::Problem(out);
    return problem.empty() || Fail(field + "." + key, NameCheck::Quote(out) + " " + problem);
  }

  // Optional; the empty text means no extension.
  bool Extension(const Json& object, const std::string& field, std::string& out) {
    if (!object.contains("extension")) return true;
    if (!Text(object, field, "extension", out)) return false;
    if (out.empty()) return true;
    std::string problem = NameCheck::Problem(out);
    return problem.empty() || Fail(field + ".extension", NameCheck::Quote(out) + " " + problem);
  }

  // A missing key leaves out at the default its owner gave it. Only JSON true and false count; 1
  // or "true" is refused.
  bool Flag(const Json& object, const std::string& field, const char* key, bool& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_boolean()) return Fail(field + "." + key, "is not true or false");
    out = it->get<bool>();
    return true;
  }

  // Appends to out, so it expects an empty list, and a missing key leaves it empty. Faults name
  // the exact element, for example "bundles[2].tags[0]".
  bool Names(const Json& object, const std::string& field, const char* key,
             std::vector<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_array()) return Fail(field + "." + key, "is not a list");
    for (size_t i = 0; i < it->size(); ++i) {
      const std::string item = fmt::format("{}.{}[{}]", field, key, i);
      if (!(*it)[i].is_string()) return Fail(item, "is not a text");
      out.push_back((*it)[i].get<std::string>());
      std::string problem = NameCheck::Problem(out.back());
      if (!problem.empty()) return Fail(item, NameCheck::Quote(out.back()) + " " + problem);
    }
    return true;
  }

  // A source is a path with folders, so it goes through SourceProblem, which applies the name
  // rules to each piece, and not through Name.
  bool Source(const Json& object, const std::string& field, std::string& out) {
    if (!Text(object, field, "source", out)) return false;
    std::string problem = PackDescription::SourceProblem(out);
    return problem.empty() || Fail(field + ".source", NameCheck::Quote(out) + " " + problem);
  }

  // The kind is read as text first and then mapped to the enum, so a missing kind and an unknown
  // one give different messages.
  bool ReadAsset(const Json& json, const std::string& field, PackDescription::Asset& asset) {
    std::string kind;
    if (!Keys(json, field, {"location", "source", "kind"}) ||
        !Name(json, field, "location", asset.location) || !Source(json, field, asset.source) ||
        !Text(json, field, "kind", kind))
      return false;
    std::optional<engine::BundleAssetKind> parsed = engine::BundleAssetKindFromName(kind);
    if (!parsed)
      return Fail(field + ".kind",
                  NameCheck::Quote(kind) + " is not text, template, scene or binary");
    asset.kind = *parsed;
    return true;
  }

  bool ReadBundle(const Json& json, const std::string& field, PackDescription::Bundle& bundle) {
    if (!Keys(json, field, {"name", "extension", "tags", "dependencies", "shipped", "assets"}) ||
        !Name(json, field, "name", bundle.name) || !Extension(json, field, bundle.extension) ||
        !Names(json, field, "tags", bundle.tags) ||
        !Names(json, field, "dependencies", bundle.dependencies) ||
        !Flag(json, field, "shipped", bundle.shipped))
      return false;
    // The list itself is required but may be empty. A missing key and a value of the wrong type
    // get the same message.
    auto assets = json.find("assets");
    if (assets == json.end() || !assets->is_array())
      return Fail(field + ".assets", "is not a list");
    bundle.assets.resize(assets->size());
    for (size_t i = 0; i < assets->size(); ++i) {
      if (!ReadAsset((*assets)[i], fmt::format("{}.assets[{}]", field, i), bundle.assets[i]))
        return false;
    }
    return true;
  }

  // A raw file has no name of its own: its location serves as its bundle name too, which is why
  // CheckWhole claims it in both sets.
  bool ReadRawFile(const Json& json, const std::string& field, PackDescription::RawFile& raw) {
    return Keys(json, field, {"location", "source", "extension", "tags", "shipped", "sign"}) &&
           Name(json, field, "location", raw.location) && Source(json, field, raw.source) &&
           Extension(json, field, raw.extension) && Names(json, field, "tags", raw.tags) &&
           Flag(json, field, "shipped", raw.shipped) && Flag(json, field, "sign", raw.sign);
  }

  // Reads a list of objects by calling the given member function on each element, which fills its
  // slot in out directly. The element's field text is built from key and index, such as
  // "rawFiles[3]". An absent list is a fault only when required.
  template <class Item, class ReadOne>
  bool ReadList(const Json& root, const char* key, bool required, std::vector<Item>& out,
                ReadOne readOne) {
    auto it = root.find(key);
    if (it == root.end()) return !required || Fail(key, "is missing");
    if (!it->is_array()) return Fail(key, "is not a list");
    out.resize(it->size());
    for (size_t i = 0; i < it->size(); ++i) {
      if (!(this->*readOne)((*it)[i], fmt::format("{}[{}]", key, i), out[i])) return false;
    }
    return true;
  }

  // Fields of the root are reported under "description", those in the lists under their list, for
  // example "bundles[0].name". Only "bundles" must be present; "rawFiles" may be left out.
  bool ReadTop(const Json& root, PackDescription& d) {
    return Keys(root, "description",
                {"package", "version", "keepExtension", "bundles", "rawFiles"}) &&
           Name(root, "description", "package", d.package) &&
           Name(root, "description", "version", d.version) &&
           Flag(root, "description", "keepExtension", d.keepExtension) &&
           ReadList(root, "bundles", true, d.bundles, &Reader::ReadBundle) &&
           ReadList(root, "rawFiles", false, d.rawFiles, &Reader::ReadRawFile);
  }

  // Names shared by bundles, raw files and signatures must be unique: each becomes a bundle name
  // and each location a key of the manifest.
  bool CheckWhole(const PackDescription& d) {
    // Names and locations are kept in separate sets, so a bundle "ui" may hold an asset located at
    // "ui", while two assets located at "ui" clash.
    std::set<std::string> bundleNames;
    std::set<std::string> locations;
    // insert() reports through second whether the name was new, so the fault is pinned on the
    // later of two uses.
    auto claim = [&](std::set<std::string>& used, const std::string& name,
                     const std::string& field) {
      return used.insert(name).second || Fail(field, NameCheck::Quote(name) + " is used twice");
    };
    for (size_t i = 0; i < d.bundles.size(); ++i) {
      const std::string field = fmt::format("bundles[{}]", i);
      if (!claim(bundleNames, d.bundles[i].name, field + ".name")) return false;
      for (size_t j = 0; j < d.bundles[i].assets.size(); ++j) {
        if (!claim(locations, d.bundles[i].assets[j].location,
                   fmt::format("{}.assets[{}].location", field, j)))
          return false;
      }
    }
    for (size_t i = 0; i < d.rawFiles.size(); ++i) {
      const PackDescription::RawFile& raw = d.rawFiles[i];
      const std::string field = fmt::format("rawFiles[{}].location", i);
      if (!claim(bundleNames, raw.location, field) || !claim(locations, raw.location, field))
        return false;
      if (!raw.sign) continue;
      // Signing produces a second raw file, so its name is claimed as well. With "Assembly-Logic"
      // signed, "Assembly-Logic_sig" is taken, and another entry of that name is refused,
      // whichever comes first.
      const std::string signature = raw.location + std::string(PackDescription::kSignatureSuffix);
      // The location passed NameCheck on its own, but the suffix makes it longer, so the joined
      // name has to be checked again.
      if (!NameCheck::IsValid(signature))
        return Fail(field, NameCheck::Quote(raw.location) + " is too long to be signed");
      if (!claim(bundleNames, signature, field) || !claim(locations, signature, field))
        return false;
    }
    // Searches the complete bundle list, so a dependency may name a bundle listed further down.
    // Raw files do not count as targets.
    for (size_t i = 0; i < d.bundles.size(); ++i) {
      for (size_t j = 0; j < d.bundles[i].dependencies.size(); ++j) {
        const std::string& dependency = d.bundles[i].dependencies[j];
        bool isBundle = std::any_of(d.bundles.begin(), d.bundles.end(),
                                    [&](const auto& b) { return b.name == dependency; });
        if (!isBundle)
          return Fail(fmt::format("bundles[{}].dependencies[{}]", i, j),
                      NameCheck::Quote(dependency) + " names no bundle of the description");
      }
    }
    return true;
  }
};

}  // namespace

// CheckWhole runs only after ReadTop succeeded, so it can rely on complete, well-formed entries.
// The caller may pass a null error when the reason is not wanted.
std::optional<PackDescription> PackDescription::Parse(std::string_view json, std::string* error) {
  Reader reader;
  PackDescription description;
  Json root = Json::parse(json.begin(), json.end(), nullptr, false);
  bool ok = root.is_discarded()
                ? reader.Fail("description", "is not valid JSON")
                : reader.ReadTop(root, description) && reader.CheckWhole(description);
  if (ok) return description;
  if (error) *error = "description: " + reader.error;
  return std::nullopt;
}

// Returns an empty text for a usable path, otherwise the end of a sentence that the caller puts
// after the quoted path.
std::string PackDescription::SourceProblem(std::string_view source) {
  if (source.size() > kMaxSourceLength)
    return fmt::format("is longer than {} bytes", kMaxSourceLength);
  // Must stay ahead of the next test, because front() on an empty view is undefined.
  if (source.empty()) return "is empty";
  if (source.front() == '/') return "is not a relative path";
  size_t start = 0;
  // Checks the pieces between slashes one by one: "_generated/ui_atlas_007.png" gives "_generated"
  // and "ui_atlas_007.png". The comparison is <= so that a trailing slash still yields a last,
  // empty piece for NameCheck: for "a/", start is 2 and so is the size.
  while (start <= source.size()) {
    size_t end = source.find('/', start);
    if (end == std::string_view::npos) end = source.size();
    std::string problem = NameCheck::Problem(source.substr(start, end - start));
    if (!problem.empty()) return "has a piece that " + problem;
    start = end + 1;
  }
  return {};
}

}  // namespace pack
