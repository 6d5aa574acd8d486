/*
 * Keeps global shader values in three maps by property id, one per value type. One id can hold a
 * texture, a float and a vector at once, and setting one leaves the others alone.
 */
#include "engine/render/ShaderGlobals.h"

#include <map>

namespace engine {
namespace {
struct Globals {
  std::map<int, Ref<Texture>> textures;
  std::map<int, float> floats;
  std::map<int, Vector4> vectors;
};
Globals& G() {
  static Globals globals;
  return globals;
}
}  // namespace

void ShaderGlobals::SetTexture(int id, Ref<Texture> texture) { G().textures[id] = std::move(texture); }
Ref<Texture> ShaderGlobals::GetTexture(int id) {
  // Uses find because operator[] would add an entry and make Has report an id that was not set.
  auto it = G().textures.find(id);
  return it == G().textures.end() ? Ref<Texture>() : it->second;
}

void ShaderGlobals::SetFloat(int id, float value) { G().floats[id] = value; }
float ShaderGlobals::GetFloat(int id) {
  auto it = G().floats.find(id);
  return it == G().floats.end() ? 0.0f : it->second;
}

void ShaderGlobals::SetVector(int id, Vector4 value) { G().vectors[id] = value; }
Vector4 ShaderGlobals::GetVector(int id) {
  auto it = G().vectors.find(id);
  return it == G().vectors.end() ? Vector4{} : it->second;
}

bool ShaderGlobals::Has(int id) {
  return G().textures.count(id) || G().floats.count(id) || G().vectors.count(id);
}

// Drops the values only; the ids given by Shader::PropertyId stay the same.
void ShaderGlobals::Clear() { G() = Globals{}; }

}  // namespace engine
