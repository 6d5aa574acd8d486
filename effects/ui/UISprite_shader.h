#pragma once
// A sprite that can take a grey look (a disabled button, say) and be shown, hidden, enabled and
// disabled in one call. The grey look is a material of the grey shader with the sprite's texture; the
// sprite owns it and destroys the one it replaces.
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"

namespace Common::UITool {

class UISprite_shader : public engine::Sprite {
  ENGINE_TYPE(UISprite_shader, engine::Sprite)

 public:
  static constexpr const char* kGreyShader = "Unlit/Transparent Colored Grey";

  engine::Ref<engine::Material> material() const override;

  void SetGray();
  void SetNormal();
  // The sprite's box collider and look together. It hides the component's own enabled switch, which
  // stays reachable as Component::SetEnabled.
  void SetEnabled(bool isEnabled);
  void SetVisible(bool isVisible);

  const engine::Ref<engine::Material>& grayMaterial() const { return GrayMaterial; }

 protected:
  void OnDestroy() override;

  engine::Ref<engine::Panel> panelObj;
  engine::Ref<engine::Material> GrayMaterial;

 private:
  void RefreshPanel(engine::SceneObject& go);
  void ReplaceGrayMaterial(engine::Ref<engine::Material> material);
};

}  // namespace Common::UITool
