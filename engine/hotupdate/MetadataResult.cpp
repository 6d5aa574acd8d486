/*
 * Maps each result code to a fixed text; the views refer to string literals, so they stay valid
 * for the whole run.
 */
#include "engine/hotupdate/MetadataResult.h"

namespace engine::hotupdate {

std::string_view MetadataResultText(MetadataResult result) {
  switch (result) {
    case MetadataResult::Ok: return "ok";
    case MetadataResult::EmptyImage: return "empty image";
    case MetadataResult::BadImageFormat: return "bad image format";
    case MetadataResult::UnsupportedVersion: return "unsupported image version";
    case MetadataResult::CorruptImage: return "corrupt image";
    case MetadataResult::AlreadyLoaded: return "already loaded";
    case MetadataResult::UnsupportedMode: return "unsupported mode";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "unknown result";
}

}  // namespace engine::hotupdate
