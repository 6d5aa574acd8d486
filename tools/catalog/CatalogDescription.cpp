#include "tools/catalog/CatalogDescription.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"

namespace catalog {
namespace {

using Json = nlohmann::json;

// Does not derive from std::exception, so Parse needs a catch clause of its own for it.
struct Fault {
  std::string text;
};

[[noreturn]] void Refuse(const std::string& text) { throw Fault{"description: " + text}; }

// An absent field gives the fallback unless it is required. A field that is present must be a
// string, so an explicit null is refused even when the field is optional.
std::string Text(const Json& object, const char* field, bool required, const std::string& fallback = "") {
  if (!object.contains(field)) {
    if (required) Refuse(std::string(field) + " is missing");
    return fallback;
  }
  if (!object[field].is_string()) Refuse(std::string(field) + " is not a text");
  return object[field].get<std::string>();
}

// An absent list counts as empty; a single wrong item refuses the whole description.
std::vector<std::string> Names(const Json& object, const char* field, const std::string& where) {
  std::vector<std::string> names;
  if (!object.contains(field)) return names;
  if (!object[field].is_array()) Refuse(where + "." + field + " is not a list");
  for (const Json& item : object[field]) {
    if (!item.is_string()) Refuse(where + "." + field + " holds a value that is not a text");
    names.push_back(item.get<std::string>());
  }
  return names;
}

// Accepts a number, a category name or "auto", which derives the type from the file name and
// prefix. Numbers need not have a name in the table, so 200 passes.
int FileTypeOf(const Json& value, const std::string& fileName, const std::string& prefix, const std::string& where) {
  using Info = Vantor::AssetBundleFileInfo;
  static const std::map<std::string, int> kNames = {
      {"Unknown", 0}, {"UI", 1}, {"Icon", 2}, {"Sound", 3}, {"Room", 4}, {"Lobby", 5}, {"Common", 6},
      {"Loading", 7}, {"Login", 8}, {"Video", 9}, {"Fish", 10}, {"Fish0", 11}, {"Fish1", 12}, {"Fish2", 13},
      {"Fish3", 14}, {"Fish4", 15}, {"Fish5", 16}, {"Equipment", 17}, {"UpdateDLL", 18}};
  if (value.is_number_integer()) {
    int type = value.get<int>();
    // The catalog row stores the type in one byte. A 300 in the third bundle gives "description:
    // bundles[2].fileType 300 is outside 0 to 255".
    if (type < 0 || type > 255) Refuse(where + ".fileType " + std::to_string(type) + " is outside 0 to 255");
    return type;
  }
  if (!value.is_string()) Refuse(where + ".fileType is neither a name nor a number");
  const std::string name = value.get<std::string>();
  if (name == "auto") return Info::SetFileType(fileName, prefix);
  auto it = kNames.find(name);
  if (it == kNames.end()) Refuse(where + ".fileType \"" + name + "\" is not a category");
  return it->second;
}

// The match is exact and case-sensitive, so "XOR" is refused.
CatalogDescription::Protection ProtectionOf(const std::string& name, const std::string& where) {
  using P = CatalogDescription::Protection;
  static const std::map<std::string, P> kNames = {{"null", P::Null}, {"offset", P::Offset}, {"des", P::Des}, {"xor", P::Xor}};
  auto it = kNames.find(name);
  if (it == kNames.end()) Refuse(where + ".protection \"" + name + "\" is not null, offset, xor or des");
  return it->second;
}

// The source gets the same name check as the catalog file name, because Build appends it to the
// bundle folder to find the file to read.
bool IsSafeSource(const std::string& source) {
  return Vantor::AssetBundleCatalogMgr::IsValidFileName(source);
}

CatalogDescription::Bundle ReadBundle(const Json& item, size_t i, const std::string& prefix) {
  const std::string where = "bundles[" + std::to_string(i) + "]";
  if (!item.is_object()) Refuse(where + " is not an object");
  CatalogDescription::Bundle bundle;
  bundle.fileName = Text(item, "fileName", true);
  if (!Vantor::AssetBundleCatalogMgr::IsValidRowName(bundle.fileName))
    Refuse(where + ".fileName \"" + bundle.fileName + "\" is not a relative file name with an extension");
  // Every lookup of the runtime lower-cases the name it asks for: a capital letter is never found.
  if (std::any_of(bundle.fileName.begin(), bundle.fileName.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
    Refuse(where + ".fileName \"" + bundle.fileName + "\" is not lower case, so no lookup would find it");
  bundle.source = Text(item, "source", false, bundle.fileName);
  if (!IsSafeSource(bundle.source)) Refuse(where + ".source \"" + bundle.source + "\" leaves the bundle folder");
  bundle.fileType = item.contains("fileType") ? FileTypeOf(item["fileType"], bundle.fileName, prefix, where) : 0;
  bundle.protection = ProtectionOf(Text(item, "protection", false, "null"), where);
  if (item.contains("parameter")) {
    if (!item["parameter"].is_number_integer()) Refuse(where + ".parameter is not a whole number");
    bundle.parameter = item["parameter"].get<int>();
  }
  if (bundle.protection == CatalogDescription::Protection::Offset && (bundle.parameter < 0 || bundle.parameter > (1 << 20)))
    Refuse(where + ".parameter of an offset bundle must lie within 0 to 1048576");
  bundle.dependencies = Names(item, "dependencies", where);
  bundle.releaseDependencies = Names(item, "releaseDependencies", where);
  if (item.contains("shipped")) {
    if (!item["shipped"].is_boolean()) Refuse(where + ".shipped is not true or false");
    bundle.shipped = item["shipped"].get<bool>();
  }
  return bundle;
}

// Runs after all bundles are read, so a bundle may depend on one listed further down. WriteRow
// relies on this check when it turns names into positions.
void CheckLinks(const CatalogDescription& description) {
  for (const auto& bundle : description.bundles) {
    for (const auto* list : {&bundle.dependencies, &bundle.releaseDependencies})
      for (const std::string& name : *list)
        if (description.IndexOf(name) < 0) Refuse("bundle " + bundle.fileName + " depends on \"" + name + "\", which is not listed");
  }
}

// The runtime loads a bundle's direct dependencies only, so a row in its own list or a cycle does
// not hang it, but such a catalog is surely not what was meant.
void WarnOnSelfAndCycles(CatalogDescription& description) {
  const auto& bundles = description.bundles;
  for (const auto& bundle : bundles) {
    for (const auto* list : {&bundle.dependencies, &bundle.releaseDependencies})
      if (std::find(list->begin(), list->end(), bundle.fileName) != list->end())
        description.warnings.push_back("bundle " + bundle.fileName + " depends on itself");
  }
  // Depth first over the dependencies; a dependency on a bundle still on the path closes a cycle.
  enum class Mark { New, OnPath, Done };
  std::vector<Mark> marks(bundles.size(), Mark::New);
  std::vector<size_t> path;
  std::function<void(size_t)> visit = [&](size_t at) {
    marks[at] = Mark::OnPath;
    path.push_back(at);
    for (const std::string& name : bundles[at].dependencies) {
      const auto next = static_cast<size_t>(description.IndexOf(name));
      if (next == at) continue;  // told above
      if (marks[next] == Mark::New) {
        visit(next);
        continue;
      }
      if (marks[next] != Mark::OnPath) continue;
      std::string cycle = "dependency cycle:";
      for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) cycle += " " + bundles[*it].fileName + " ->";
      description.warnings.push_back(cycle + " " + bundles[next].fileName);
    }
    path.pop_back();
    marks[at] = Mark::Done;
  };
  for (size_t i = 0; i < bundles.size(); ++i)
    if (marks[i] == Mark::New) visit(i);
}

}  // namespace

// Compares names exactly, in a linear search. The position found is also the bundle's row index in
// the catalog, so reordering the list changes the dependency numbers.
int CatalogDescription::IndexOf(const std::string& fileName) const {
  for (size_t i = 0; i < bundles.size(); ++i)
    if (bundles[i].fileName == fileName) return static_cast<int>(i);
  return -1;
}

std::optional<CatalogDescription> CatalogDescription::Parse(std::string_view json, std::string* error) {
  try {
    Json root = Json::parse(json);
    if (!root.is_object()) Refuse("the top level is not an object");
    CatalogDescription description;
    description.channel = Text(root, "channel", true);
    description.localVersion = Text(root, "localVersion", true);
    for (const std::string* name : {&description.channel, &description.localVersion})
      if (name->empty() || name->find_first_of("/\\:") != std::string::npos || *name == "..")
        Refuse("channel and localVersion must be plain names");
    if (root.contains("hotfix") && !root["hotfix"].is_null()) {
      description.hotfix = Text(root, "hotfix", true);
      if (description.hotfix->find_first_of("/\\:") != std::string::npos) Refuse("hotfix must be a plain name");
    }
    description.prefix = Text(root, "prefix", false);
    if (!root.contains("bundles") || !root["bundles"].is_array()) Refuse("bundles is missing or not a list");
    std::set<std::string> seen;
    for (size_t i = 0; i < root["bundles"].size(); ++i) {
      Bundle bundle = ReadBundle(root["bundles"][i], i, description.prefix);
      if (!seen.insert(bundle.fileName).second) Refuse("bundle " + bundle.fileName + " is listed twice");
      description.bundles.push_back(std::move(bundle));
    }
    CheckLinks(description);
    WarnOnSelfAndCycles(description);
    return description;
  } catch (const Fault& fault) {
    if (error) *error = fault.text;
  } catch (const std::exception& e) {
    if (error) *error = std::string("description: ") + e.what();
  }
  return std::nullopt;
}

}  // namespace catalog
