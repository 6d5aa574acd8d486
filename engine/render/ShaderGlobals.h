#pragma once
// Values every shader can read: global textures, floats and vectors by property id (or name). The
// render model only keeps them; tests and diagnostics read them back.
#include <string_view>

#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class ShaderGlobals {
 public:
  static void SetTexture(int id, Ref<Texture> texture);
  static void SetTexture(std::string_view name, Ref<Texture> texture) { SetTexture(Shader::PropertyId(name), std::move(texture)); }
  static Ref<Texture> GetTexture(int id);
  static Ref<Texture> GetTexture(std::string_view name) { return GetTexture(Shader::PropertyId(name)); }

  static void SetFloat(int id, float value);
  static void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyId(name), value); }
  static float GetFloat(int id);
  static float GetFloat(std::string_view name) { return GetFloat(Shader::PropertyId(name)); }

  static void SetVector(int id, Vector4 value);
  static void SetVector(std::string_view name, Vector4 value) { SetVector(Shader::PropertyId(name), value); }
  static Vector4 GetVector(int id);
  static Vector4 GetVector(std::string_view name) { return GetVector(Shader::PropertyId(name)); }

  // Whether any global of that id was set.
  static bool Has(int id);
  static void Clear();
};

}  // namespace engine
