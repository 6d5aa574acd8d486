#pragma once
// Template fields of the effect models: skeleton data by its template form (see RigLibrary), beside
// the render model's materials and textures. Include before registering a component with such fields.
#include "engine/fx/RigLibrary.h"
#include "engine/render/RenderFields.h"

namespace engine::detail {

template <>
struct FieldReader<Ref<RigData>> {
  static void Read(Ref<RigData>& out, const nlohmann::json& j, const TemplateContext&) { out = RigLibrary::FromJson(j); }
};

}  // namespace engine::detail
