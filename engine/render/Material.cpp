/*
 * Stores a shader, a render queue and four maps of values keyed by property id, one map for each
 * value type. The maps are independent, so an id set only as an integer still reads as 0 through
 * GetFloat. Setters raise the write count without comparing old and new values.
 */
#include "engine/render/Material.h"

#include "engine/render/RenderAssets.h"

namespace engine {
namespace {
template <class Map>
typename Map::mapped_type ValueOr(const Map& map, int id, typename Map::mapped_type fallback) {
  auto it = map.find(id);
  return it == map.end() ? fallback : it->second;
}
}  // namespace

// The queue is read through the member shader_ because the parameter has been moved from by then;
// this relies on shader_ being declared before renderQueue_.
Material::Material(std::string name, Ref<Shader> shader)
    : Asset(std::move(name)),
      shader_(std::move(shader)),
      renderQueue_(shader_ ? shader_->renderQueue() : Shader::kDefaultRenderQueue) {}

Ref<Material> Material::Create(Ref<Shader> shader, std::string name) {
  if (name.empty() && shader) name = shader->name();
  return RenderAssets::Make<Material>(std::move(name), std::move(shader));
}

Ref<Material> Material::CreateCopy(const Material& source) {
  Ref<Material> copy = RenderAssets::Make<Material>(source.name(), source.shader_);
  copy->CopyValuesFrom(source);
  // CopyValuesFrom leaves the queue alone, so without this step the copy would keep the shader's
  // default queue.
  copy->renderQueue_ = source.renderQueue_;
  return copy;
}

// Replaces whole maps, so a property that the source lacks is dropped here too. Copying a material
// onto itself returns early and counts no write.
void Material::CopyValuesFrom(const Material& source) {
  if (&source == this) return;
  shader_ = source.shader_;
  ints_ = source.ints_;
  floats_ = source.floats_;
  vectors_ = source.vectors_;
  textures_ = source.textures_;
  ++writes_;
}

void Material::SetRenderQueue(int queue) {
  renderQueue_ = queue;
  ++writes_;
}

void Material::SetInt(int id, int value) {
  ints_[id] = value;
  ++writes_;
}
int Material::GetInt(int id) const { return ValueOr(ints_, id, 0); }

void Material::SetFloat(int id, float value) {
  floats_[id] = value;
  ++writes_;
}
float Material::GetFloat(int id) const { return ValueOr(floats_, id, 0.0f); }

void Material::SetVector(int id, Vector4 value) {
  vectors_[id] = value;
  ++writes_;
}
Vector4 Material::GetVector(int id) const { return ValueOr(vectors_, id, Vector4{}); }

void Material::SetTexture(int id, Ref<Texture> texture) {
  // A null texture is stored as an entry, yet reads back the same as an id that was never set.
  textures_[id] = std::move(texture);
  ++writes_;
}
Ref<Texture> Material::GetTexture(int id) const { return ValueOr(textures_, id, Ref<Texture>()); }

int Material::MainTextureId() {
  static const int id = Shader::PropertyId("_MainTex");
  return id;
}
Ref<Texture> Material::mainTexture() const { return GetTexture(MainTextureId()); }
void Material::SetMainTexture(Ref<Texture> texture) { SetTexture(MainTextureId(), std::move(texture)); }

}  // namespace engine
