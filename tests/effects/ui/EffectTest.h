#pragma once
// Fixture of the effect tests: a panel root in play mode, materials of a test shader with a chosen
// render queue, and a few shapes of effect objects.
#include <string>
#include <vector>

#include "effects/ui/DepthList.h"
#include "effects/ui/UIEffectController.h"
#include "effects/ui/UIParticle_Base.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleRenderer.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/RigAnimation.h"
#include "engine/player/Application.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/DrawCall.h"
#include "engine/ui/Panel.h"
#include "support/EngineTest.h"

namespace effects_test {

using namespace engine;
using namespace Common::UITool;

class EffectTest : public testing_support::EngineTest {
 protected:
  EffectTest() {
    Application::SetPlaying(true);
    ui = SceneObject::Create("UI Root");
    panel = ui->Attach<Panel>();
  }

  static Ref<Material> Mat(const std::string& name, int queue = 3000) {
    Ref<Material> m = Material::Create(Shader::Add("Test/Effect"), name);
    m->SetRenderQueue(queue);
    return m;
  }
  static Ref<MeshRenderer> Plain(SceneObject& parent, const std::string& name, std::vector<Ref<Material>> slots) {
    auto obj = SceneObject::Create(name, parent);
    auto r = obj->Attach<MeshRenderer>();
    r->SetSlotMaterials(std::move(slots));
    return r;
  }
  static Ref<ParticleRenderer> Particles(SceneObject& parent, const std::string& name, Ref<Material> main,
                                         Ref<Material> trail = {}) {
    auto obj = SceneObject::Create(name, parent);
    obj->Attach<ParticleSystem>();
    auto r = obj->Attach<ParticleRenderer>();
    r->SetSlotMaterial(std::move(main));
    r->trailMaterial = std::move(trail);
    return r;
  }
  // A skeleton whose data has one atlas with the given primary material.
  Ref<RigAnimation> Skeleton(SceneObject& parent, const std::string& name, Ref<Material> primary) {
    auto& atlas = atlases_.emplace_back(std::make_unique<RigAtlas>(name + "_atlas"));
    atlas->primaryMaterial = std::move(primary);
    auto& data = rigData_.emplace_back(std::make_unique<RigData>(name));
    data->atlases.push_back(Ref<RigAtlas>(atlas.get()));
    auto obj = SceneObject::Create(name, parent);
    auto rig = obj->Attach<RigAnimation>();
    rig->data = Ref<RigData>(data.get());
    return rig;
  }
  // An effect root under the panel; its controller comes once its renderers are in place.
  SceneObject& MakeRoot(const std::string& name = "effect") {
    root = SceneObject::Create(name, *ui);
    return *root;
  }
  // The fields are in place before the controller is enabled, as a template gives them.
  Ref<UIEffectController> Control(int depth = 0) {
    const bool active = root->activeSelf();
    root->Activate(false);
    auto c = root->Attach<UIEffectController>();
    c->Depth = depth;
    root->Activate(active);
    return c;
  }
  // Depth of each group, keyed by its origin render queue, in group order.
  static std::vector<std::pair<int, int>> QueueDepths(const UIEffectController& c) {
    std::vector<std::pair<int, int>> out;
    for (auto& g : c.groups()) out.emplace_back(g->GetOriginRenderQueue(), g->Depth());
    return out;
  }
  static std::vector<int> WidgetDepths(const UIEffectController& c) {
    std::vector<int> out;
    for (auto& g : c.groups())
      for (auto& w : g->UIParticles()) out.push_back(w ? w->depth() : -1);
    return out;
  }

  Ref<SceneObject> ui;
  Ref<Panel> panel;
  Ref<SceneObject> root;

 private:
  std::vector<std::unique_ptr<RigAtlas>> atlases_;
  std::vector<std::unique_ptr<RigData>> rigData_;
};

}  // namespace effects_test
