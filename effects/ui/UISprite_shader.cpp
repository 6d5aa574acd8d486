/*
 * Gives a sprite a second look by putting a material of its own in front of the inherited one.
 * SetGray builds that material, SetNormal drops it, and SetEnabled picks between the two while
 * also switching the collider. Each swap goes through ReplaceGrayMaterial, after which the look
 * changes toggle the panel through RefreshPanel.
 */
#include "effects/ui/UISprite_shader.h"

#include "engine/fx/BoxCollider.h"
#include "engine/io/Log.h"
#include "engine/render/RenderAssets.h"
#include "engine/ui/WidgetFields.h"

namespace Common::UITool {

using engine::Log;
using engine::Ref;

Ref<engine::Material> UISprite_shader::material() const {
  if (GrayMaterial) return GrayMaterial;
  return Sprite::material();
}

void UISprite_shader::SetGray() {
  Ref<engine::Shader> shader = engine::Shader::Find(kGreyShader);
  if (!shader) {
    Log::Error(std::string("UISprite_shader: no shader \"") + kGreyShader + "\"; " + sceneObject().name() +
               " keeps its look");
    return;
  }
  // On a sprite that is already grey this is the current grey material, so its texture must be
  // copied before ReplaceGrayMaterial destroys it.
  Ref<engine::Material> current = material();
  if (!current) {
    Log::Error("UISprite_shader: " + sceneObject().name() + " has no material to grey; it keeps its look");
    return;
  }
  Ref<engine::Material> grey = engine::Material::Create(shader);
  grey->SetMainTexture(current->mainTexture());
  ReplaceGrayMaterial(grey);
  RefreshPanel(sceneObject());
}

void UISprite_shader::SetNormal() {
  ReplaceGrayMaterial({});
  RefreshPanel(sceneObject());
}

void UISprite_shader::SetEnabled(bool isEnabled) {
  Ref<engine::BoxCollider> collider = sceneObject().Find<engine::BoxCollider>();
  if (collider) collider->SetEnabled(isEnabled);
  if (!isEnabled) {
    SetGray();
    return;
  }
  ReplaceGrayMaterial({});
  RefreshPanel(sceneObject());
}

void UISprite_shader::SetVisible(bool isVisible) {
  transform().localScale = isVisible ? engine::Vector3{1, 1, 1} : engine::Vector3{0, 0, 0};
}

void UISprite_shader::RefreshPanel(engine::SceneObject& go) {
  // Looked up on the first call and kept; while no panel is found, the next call searches again.
  if (!panelObj) panelObj = engine::Panel::FindFor(go);
  if (!panelObj) return;
  panelObj->SetEnabled(false);
  panelObj->SetEnabled(true);
}

void UISprite_shader::ReplaceGrayMaterial(Ref<engine::Material> material) {
  // Swap first and destroy after, so material() does not return a destroyed one. Passing the
  // current material destroys nothing.
  Ref<engine::Material> previous = GrayMaterial;
  GrayMaterial = std::move(material);
  if (previous != GrayMaterial) engine::RenderAssets::Destroy(previous);
  MarkChanged();
}

void UISprite_shader::OnDestroy() {
  Sprite::OnDestroy();
  ReplaceGrayMaterial({});
}

static const bool registered = [] {
  auto sprite = engine::ComponentRegistry::Register<UISprite_shader>("UISprite_shader");
  engine::WidgetFields::AddSprite(sprite);
  return true;
}();

}  // namespace Common::UITool
