/*
 * Owns the rig data and atlases and hands out Refs to them. FromJson resolves a template value,
 * either a name that must already be known or a description that creates the data on first use.
 * Everything stays until Clear.
 */
#include "engine/fx/RigLibrary.h"

#include <map>
#include <memory>
#include <vector>

#include "engine/io/Log.h"
#include "engine/render/RenderLibrary.h"

namespace engine {
namespace {
struct Store {
  // Held by pointer so that the objects keep their address as the store grows. The transparent
  // comparator lets Find look up a string_view without building a string.
  std::map<std::string, std::unique_ptr<RigData>, std::less<>> data;
  std::vector<std::unique_ptr<RigAtlas>> atlases;
};
Store& S() {
  static Store store;
  return store;
}
}  // namespace

Ref<RigData> RigLibrary::Find(std::string_view name) {
  auto it = S().data.find(name);
  return it == S().data.end() ? Ref<RigData>() : Ref<RigData>(it->second.get());
}

Ref<RigData> RigLibrary::Make(std::string name) {
  if (Ref<RigData> known = Find(name)) return known;
  // The name is copied here because it is moved into the map key below.
  auto data = std::make_unique<RigData>(name);
  RigData* raw = data.get();
  S().data.emplace(std::move(name), std::move(data));
  return Ref<RigData>(raw);
}

Ref<RigAtlas> RigLibrary::MakeAtlas(std::string name) {
  S().atlases.push_back(std::make_unique<RigAtlas>(std::move(name)));
  return Ref<RigAtlas>(S().atlases.back().get());
}

Ref<RigData> RigLibrary::FromJson(const nlohmann::json& j) {
  if (j.is_null()) return {};
  if (j.is_string()) {
    Ref<RigData> known = Find(j.get<std::string>());
    if (!known) Log::Error("skeleton data: no data named \"" + j.get<std::string>() + "\"");
    return known;
  }
  if (!j.is_object() || !j.contains("name") || !j.at("name").is_string()) {
    Log::Error("skeleton data: a description needs a name");
    return {};
  }
  const std::string name = j.at("name").get<std::string>();
  // Returns before the atlases are read, so a repeated description adds none to the known data.
  if (Ref<RigData> known = Find(name)) return known;
  Ref<RigData> data = Make(name);
  if (auto it = j.find("atlases"); it != j.end() && it->is_array()) {
    for (auto& a : *it) {
      // An unnamed atlas of "hero" becomes "hero_atlas". Several may share that name, since
      // atlases are not looked up by name.
      Ref<RigAtlas> atlas = MakeAtlas(a.value("name", name + "_atlas"));
      if (auto m = a.find("material"); m != a.end()) atlas->primaryMaterial = RenderLibrary::MaterialFromJson(*m);
      data->atlases.push_back(atlas);
    }
  }
  return data;
}

void RigLibrary::Clear() {
  // Every asset is unloaded while all of them still exist; freeing starts after both loops.
  for (auto& [name, data] : S().data) data->Unload();
  for (auto& atlas : S().atlases) atlas->Unload();
  S().data.clear();
  S().atlases.clear();
}

}  // namespace engine
