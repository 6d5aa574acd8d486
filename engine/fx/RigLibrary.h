#pragma once
// The named skeleton data that the game's templates share: a template names the data (or describes
// it once with its atlases and their primary materials) and every rig that names it gets the same.
//
//   "data": "hero"
//   "data": {"name": "hero", "atlases": [{"name": "hero_atlas", "material": "hero_mat"}]}
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/fx/RigData.h"

namespace engine {

class RigLibrary {
 public:
  static Ref<RigData> Find(std::string_view name);
  // Made and kept by the library; a second description of a known name gives the known data.
  static Ref<RigData> Make(std::string name);
  static Ref<RigAtlas> MakeAtlas(std::string name);
  // The data from its template form; logs and gives null for an unknown name or a malformed form.
  static Ref<RigData> FromJson(const nlohmann::json& j);
  static void Clear();
};

}  // namespace engine
