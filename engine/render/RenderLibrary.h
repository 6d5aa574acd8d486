#pragma once
// The named materials and textures that the game's templates share: a template names a material (or
// describes it once with its shader, render queue, main texture and integer values) and every widget
// or renderer that names it gets the same material.
//
//   "material": "ui_atlas"
//   "material": {"name": "ui_atlas", "shader": "Unlit/Transparent Colored", "renderQueue": 3000,
//                "mainTexture": "ui_atlas_tex", "ints": {"_StencilComp": 8}}
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

namespace engine {

class RenderLibrary {
 public:
  static Ref<Material> FindMaterial(std::string_view name);
  static void AddMaterial(const Ref<Material>& material);
  static Ref<Texture> FindTexture(std::string_view name);
  static void AddTexture(const Ref<Texture>& texture);
  static void Clear();

  // A material from its template form: a name of a known material, or a description that makes it
  // the first time. Logs and gives null for an unknown name or a malformed description.
  static Ref<Material> MaterialFromJson(const nlohmann::json& j);
  // A texture by name ("name") or description ({"name", "width", "height"}); made when unknown.
  static Ref<Texture> TextureFromJson(const nlohmann::json& j);
  // A render texture as materials are named: the name of a known one, or a description
  // ({"name", "width", "height", "depthBits"}) that makes it the first time, so that a camera and
  // whatever reads its target can name the same one. Logs and gives null for an unknown name, a name
  // that belongs to another kind of texture, or a malformed description.
  static Ref<RenderTexture> RenderTextureFromJson(const nlohmann::json& j);
};

}  // namespace engine
