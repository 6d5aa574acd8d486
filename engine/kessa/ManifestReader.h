#pragma once
// Turns manifest JSON into a Manifest, checking the shape of every field (types, known keys, whole
// non-negative numbers) and resolving dependencies given by name; Manifest::Parse uses it and then
// checks the content. It stops at the first fault and names its field.
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kessa/Manifest.h"

namespace kessa {

class ManifestReader {
 public:
  // nullopt with the fault in *error ("<field> <problem>") when the JSON is not a manifest.
  std::optional<Manifest> Read(std::string_view json, std::string* error);

 private:
  using Json = nlohmann::json;

  std::optional<Manifest> ReadAll(std::string_view json);
  bool Fail(const std::string& field, const std::string& problem);
  bool OnlyKnownKeys(const Json& object, const std::string& field,
                     std::initializer_list<std::string_view> keys);
  bool ReadText(Json& object, const std::string& field, std::string_view key,
                std::string& out);
  bool ReadBool(const Json& object, const std::string& field, std::string_view key, bool& out);
  bool ReadCount(const Json& value, const std::string& field, uint64_t& out);
  bool ReadTags(Json& object, const std::string& field, std::vector<std::string>& out);
  bool ReadBundleReference(const Json& value, const std::string& field, const Manifest& manifest,
                           size_t& out);
  bool ReadTop(Json& root, Manifest& manifest);
  bool ReadBundle(Json& value, const std::string& field, ManifestBundle& bundle);
  bool ReadDependencies(const Json& value, const std::string& field, Manifest& manifest,
                        size_t index);
  bool ReadAsset(Json& value, const std::string& field, const Manifest& manifest,
                 ManifestAsset& asset);

  std::string error_;
};

}  // namespace kessa
