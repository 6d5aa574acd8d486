#pragma once
// Turns manifest JSON into a Manifest, checking the shape of every field (types, known keys, whole
// non-negative numbers) and resolving dependencies given by name; Manifest::Parse uses it and then
// checks the content. It stops at the first fault and names its field.
#include <optional>
#include <string>
#include <string_view>

#include "engine/kessa/Manifest.h"

namespace kessa {

class ManifestReader {
 public:
  // nullopt with the fault in *error ("<field> <problem>") when the JSON is not a manifest.
  std::optional<Manifest> Read(std::string_view json, std::string* error);
};

}  // namespace kessa
