// Parsing checks every field of every set before anything is generated; applying walks the sets in
// order and their items by number, so the description (and so the manifest) has a fixed order.
#include "tools/demogen/PayloadPlan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/kessa/NameCheck.h"
#include "tools/demogen/PayloadBytes.h"

namespace demogen {
namespace {

using Json = nlohmann::json;
using kessa::NameCheck;

// Writes *error unconditionally, so the callers of Parse and Apply must pass a real string. A
// typical text is "payload: sets[0].count is missing".
bool Fail(std::string* error, const std::string& field, const std::string& problem) {
  *error = "payload: " + field + " " + problem;
  return false;
}

// Stores the text in out before checking it, so after a false return out may hold a refused name;
// Parse then discards the whole plan.
bool ReadName(const Json& value, const std::string& field, std::string& out, std::string* error) {
  if (!value.is_string()) return Fail(error, field, "is not a text");
  out = value.get<std::string>();
  const std::string problem = NameCheck::Problem(out);
  return problem.empty() || Fail(error, field, NameCheck::Quote(out) + " " + problem);
}

// The JSON library keeps a number as unsigned only when it is written without sign or fraction, so
// 50 passes while -1, 50.0 and "50" are refused. Zero fails the range test.
bool ReadCount(const Json& value, const std::string& field, uint64_t max, uint64_t& out,
               std::string* error) {
  if (!value.is_number_unsigned()) return Fail(error, field, "is not a whole number");
  out = value.get<uint64_t>();
  if (out < 1 || out > max) return Fail(error, field, fmt::format("is not within 1 to {}", max));
  return true;
}

// A set without "kind" leaves raw as it was, which is false in a fresh Set, so the default is a
// bundle.
bool ReadKind(const Json& set, const std::string& field, bool& raw, std::string* error) {
  auto kind = set.find("kind");
  if (kind == set.end()) return true;
  if (*kind == "raw" || *kind == "bundle") {
    raw = *kind == "raw";
    return true;
  }
  return Fail(error, field + ".kind", "is not \"bundle\" or \"raw\"");
}

bool ReadTags(const Json& set, const std::string& field, std::vector<std::string>& tags,
              std::string* error) {
  auto it = set.find("tags");
  if (it == set.end()) return true;
  if (!it->is_array()) return Fail(error, field + ".tags", "is not a list");
  tags.resize(it->size());
  for (size_t i = 0; i < it->size(); ++i) {
    if (!ReadName((*it)[i], fmt::format("{}.tags[{}]", field, i), tags[i], error)) return false;
  }
  return true;
}

// Fills one set. Unknown keys are refused before anything is read, so a misspelt optional key such
// as "tag" gives an error instead of quietly losing its value.
bool ReadSet(const Json& set, const std::string& field, PayloadPlan::Set& out, std::string* error) {
  static const std::string_view kKnown[] = {"name", "count", "meanBytes", "tags", "kind", "ext"};
  if (!set.is_object()) return Fail(error, field, "is not an object");
  for (const auto& item : set.items()) {
    if (std::find(std::begin(kKnown), std::end(kKnown), item.key()) == std::end(kKnown))
      return Fail(error, field, "has the unknown key " + NameCheck::Quote(item.key()));
  }
  // This check must come before the set["..."] reads below: on a const object, operator[] requires
  // the key to be present.
  for (const char* key : {"name", "count", "meanBytes", "ext"}) {
    if (!set.contains(key)) return Fail(error, field + "." + key, "is missing");
  }
  // ReadCount works on uint64_t; the limit of 1000 makes the later cast to size_t lossless.
  uint64_t count = 0;
  if (!ReadName(set["name"], field + ".name", out.name, error) ||
      !ReadCount(set["count"], field + ".count", PayloadPlan::kMaxCount, count, error) ||
      !ReadCount(set["meanBytes"], field + ".meanBytes", PayloadPlan::kMaxMeanBytes, out.meanBytes,
                 error) ||
      !ReadName(set["ext"], field + ".ext", out.ext, error) ||
      !ReadKind(set, field, out.raw, error) || !ReadTags(set, field, out.tags, error))
    return false;
  out.count = static_cast<size_t>(count);
  return true;
}

}  // namespace

std::optional<PayloadPlan> PayloadPlan::Parse(std::string_view json, std::string* error) {
  Json root = Json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    Fail(error, "payload", "is not a JSON object");
    return std::nullopt;
  }
  auto sets = root.find("sets");
  // "sets" must be the only key of the root. An empty list is accepted and gives a plan that adds
  // no items.
  if (root.size() != 1 || sets == root.end() || !sets->is_array()) {
    Fail(error, "sets", "is not the one list of the payload");
    return std::nullopt;
  }
  PayloadPlan plan;
  plan.sets.resize(sets->size());
  for (size_t i = 0; i < sets->size(); ++i) {
    if (!ReadSet((*sets)[i], fmt::format("sets[{}]", i), plan.sets[i], error)) return std::nullopt;
  }
  return plan;
}

// Fraction() lies in [0, 1), so the spread lies in [0.5, 1.5). With a mean of 262144, scale 1 and
// a draw of 0.25, the size is 262144 * 0.75 = 196608. The "#size" suffix gives the draw a stream
// apart from the item's content. Scale takes no part in the seed, so an item keeps its spread at
// every scale. Very small results are raised to 16 bytes.
uint64_t PayloadPlan::ItemSize(std::string_view seedName, uint64_t meanBytes, double scale) {
  const double spread = 0.5 + PayloadBytes(std::string(seedName) + "#size").Fraction();
  const double size = std::round(static_cast<double>(meanBytes) * scale * spread);
  return std::max(kMinItemBytes, static_cast<uint64_t>(size));
}

bool PayloadPlan::Apply(std::string_view package, double scale, Json& description,
                        const SourceFolder& folder, std::string* error) const {
  // Inserting "rawFiles" leaves the reference to "bundles" valid, because nlohmann::json stores
  // objects in a std::map by default. A missing "rawFiles" becomes an empty list, since a null
  // would be refused as not a list when the description is parsed.
  Json& bundles = description["bundles"];
  Json& rawFiles = description["rawFiles"];
  if (rawFiles.is_null()) rawFiles = Json::array();
  for (const Set& set : sets) {
    for (size_t i = 0; i < set.count; ++i) {
      // Item 7 of the set "ui_atlas" with ext "png" becomes "ui_atlas_007", with location
      // "ui_atlas_007_png" and source "_generated/ui_atlas_007.png". Counts stop at 1000, so the
      // highest number is 999 and three digits always suffice.
      const std::string item = fmt::format("{}_{:03}", set.name, i);
      const std::string location = item + "_" + set.ext;
      const std::string source = fmt::format("{}/{}.{}", kFolder, item, set.ext);
      // The package is part of the seed, so sets of the same name in two packages get different
      // bytes.
      const std::string seed = fmt::format("{}/{}", package, item);
      const uint64_t size = ItemSize(seed, set.meanBytes, scale);
      // The file is written before its entry is added, so the description never names a generated
      // file that failed to write.
      if (!folder.Write(source, PayloadBytes::Make(seed, size), error)) return false;
      if (set.raw) {
        rawFiles.push_back({{"location", location},
                            {"source", source},
                            {"extension", set.ext},
                            {"tags", set.tags}});
        continue;
      }
      bundles.push_back(
          {{"name", item},
           {"tags", set.tags},
           {"assets",
            Json::array({{{"location", location}, {"source", source}, {"kind", "binary"}}})}});
    }
  }
  return true;
}

}  // namespace demogen
