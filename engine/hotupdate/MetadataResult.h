#pragma once
// Result codes and modes of the supplementary metadata of ahead-of-time assemblies: what the
// runtime answers when it is handed an assembly image, and the mode the caller asks for.
#include <string_view>

namespace engine::hotupdate {

enum class MetadataMode {
  Superset,  // the image may describe more than the assembly built into the player
  Exact,     // the image must be the very assembly built into the player (not offered here)
};

enum class MetadataResult {
  Ok,
  EmptyImage,
  BadImageFormat,      // no magic, a bad name, or lengths that do not match the bytes
  UnsupportedVersion,  // an image format this runtime does not read
  CorruptImage,        // the payload does not match its digest
  AlreadyLoaded,       // an image of that assembly was accepted before; the first one stays
  UnsupportedMode,
};

// "ok", "empty image", "bad image format", ...
std::string_view MetadataResultText(MetadataResult result);

}  // namespace engine::hotupdate
