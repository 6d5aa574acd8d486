#pragma once
// Built-in resources: a read-only folder shipped with the application. Assets are asked for by path
// without extension ("Window/NetStateWindow", "cdn"): a ".template" file is a template, a ".scene"
// file a scene, any other file a text asset. A missing resource gives a null Ref; an empty file gives
// an empty text asset, so the two can be told apart.
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"

namespace engine {

class BuiltinResources {
 public:
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& root();

  static Ref<TextAsset> LoadText(std::string_view path);
  static Ref<Template> LoadTemplate(std::string_view path);
  // An asset of the requested engine type (TextAsset, Template, or any Asset).
  static Ref<Asset> Load(std::string_view path, const Type& type);
  static std::optional<nlohmann::json> SceneData(std::string_view name);

  // Frees loaded assets that no Ref points at any more.
  static void UnloadUnused();
  static size_t loadedCount();
  static void Reset();
};

}  // namespace engine
