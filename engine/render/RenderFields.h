#pragma once
// Template fields of the render model: materials, textures and render textures by their template
// form (see RenderLibrary), shaders by name. Include before registering a component with such fields.
#include "engine/core/ComponentRegistry.h"
#include "engine/render/RenderLibrary.h"

namespace engine::detail {

template <>
struct FieldReader<Ref<Material>> {
  static void Read(Ref<Material>& out, const nlohmann::json& j, const TemplateContext&) {
    out = RenderLibrary::MaterialFromJson(j);
  }
};
template <>
struct FieldReader<Ref<Texture>> {
  static void Read(Ref<Texture>& out, const nlohmann::json& j, const TemplateContext&) {
    out = RenderLibrary::TextureFromJson(j);
  }
};
template <>
struct FieldReader<Ref<RenderTexture>> {
  static void Read(Ref<RenderTexture>& out, const nlohmann::json& j, const TemplateContext&) {
    out = RenderLibrary::RenderTextureFromJson(j);
  }
};
template <>
struct FieldReader<Ref<Shader>> {
  static void Read(Ref<Shader>& out, const nlohmann::json& j, const TemplateContext&) {
    out = j.is_null() ? Ref<Shader>() : Shader::Add(j.get<std::string>());
  }
};

}  // namespace engine::detail
