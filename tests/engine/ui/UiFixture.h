/*
 * Shares one small scene among the UI tests. The EngineTest base is constructed first, so the
 * engine is set up before the members below create objects in it.
 */
#pragma once
// A panel on a root object and widgets below it, with materials made on demand.
#include <map>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widget.h"
#include "support/EngineTest.h"

namespace ui_test {

class UiFixture : public testing_support::EngineTest {
 protected:
  engine::Ref<engine::SceneObject> root = engine::SceneObject::Create("UIRoot");
  // Built from root, which must therefore stay declared above it.
  engine::Ref<engine::Panel> panel = root->Attach<engine::Panel>();

  engine::Ref<engine::Material> Mat(const std::string& name) {
    // The first request for a name creates its material and later ones return it, so widgets given
    // the same name can share a draw call.
    auto& m = materials[name];
    if (!m) m = engine::Material::Create(engine::Shader::Add("Unlit/Transparent Colored"), name);
    return m;
  }
  engine::Ref<engine::Widget> AddWidget(const std::string& name, int depth, const std::string& material,
                                        engine::SceneObject* parent = nullptr) {
    auto object = engine::SceneObject::Create(name, parent ? *parent : *root);
    auto w = object->Attach<engine::Widget>();
    w->SetDepth(depth);
    // An empty name leaves the widget without a material, and so without a draw call.
    if (!material.empty()) w->SetMaterial(Mat(material));
    return w;
  }

  std::map<std::string, engine::Ref<engine::Material>> materials;
};

}  // namespace ui_test
