// The text is read in one pass of the JSON parser's events straight into the manifest
// (ManifestJsonHandler): a manifest of many entries never exists twice in memory, once as a JSON
// tree and once as lists. A text that is not JSON is refused whatever else is wrong with it.
#include "engine/kessa/ManifestReader.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/kessa/ManifestJsonHandler.h"

namespace kessa {

std::optional<Manifest> ManifestReader::Read(std::string_view json, std::string* error) {
  std::string fault;
  Manifest manifest;
  if (json.size() > Manifest::kMaxJsonSize) {
    fault = fmt::format("manifest is larger than {} bytes", Manifest::kMaxJsonSize);
  } else {
    ManifestJsonHandler handler(manifest);
    const bool parsed = nlohmann::json::sax_parse(json.data(), json.data() + json.size(), &handler);
    fault = parsed ? handler.Finish() : "manifest is not valid JSON";
  }
  if (fault.empty()) return manifest;
  if (error) *error = std::move(fault);
  return std::nullopt;
}

}  // namespace kessa
