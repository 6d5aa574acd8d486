#pragma once
// A material: a shader with property values (integers, floats, vectors, textures, the main texture)
// and a render queue. The render queue is stored as given, unclamped: -1 and 6005 are both kept.
// Materials are compared by identity (Ref equality); a copy is a new material with the same values.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/math/Vector.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class Material final : public Asset {
  ENGINE_TYPE(Material, Asset)

 public:
  Material(std::string name, Ref<Shader> shader);
  // New materials owned by the render asset store (free them with RenderAssets::Destroy).
  static Ref<Material> Create(Ref<Shader> shader, std::string name = {});
  static Ref<Material> CreateCopy(const Material& source);

  const Ref<Shader>& shader() const { return shader_; }

  int renderQueue() const { return renderQueue_; }
  void SetRenderQueue(int queue);

  // Every value of source except the render queue and the name.
  void CopyValuesFrom(const Material& source);

  void SetInt(int id, int value);
  void SetInt(std::string_view name, int value) { SetInt(Shader::PropertyId(name), value); }
  // 0 when the property was never set.
  int GetInt(int id) const;
  int GetInt(std::string_view name) const { return GetInt(Shader::PropertyId(name)); }
  bool HasInt(int id) const { return ints_.count(id) != 0; }

  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyId(name), value); }
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyId(name)); }

  void SetVector(int id, Vector4 value);
  Vector4 GetVector(int id) const;

  void SetTexture(int id, Ref<Texture> texture);
  Ref<Texture> GetTexture(int id) const;

  // The texture of the main texture property.
  Ref<Texture> mainTexture() const;
  void SetMainTexture(Ref<Texture> texture);
  static int MainTextureId();

  // Counts every write of a value or of the render queue, changed or not (tests and caches read it).
  uint64_t writeCount() const { return writes_; }

 private:
  Ref<Shader> shader_;
  int renderQueue_;
  std::map<int, int> ints_;
  std::map<int, float> floats_;
  std::map<int, Vector4> vectors_;
  std::map<int, Ref<Texture>> textures_;
  uint64_t writes_ = 0;
};

}  // namespace engine
