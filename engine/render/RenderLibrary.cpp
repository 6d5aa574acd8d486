/*
 * Keeps one table of materials and one of textures by name for the whole process, and turns
 * template JSON into entries of them. The FromJson methods look a name up first and make an asset
 * only when it is unknown, so a description has no effect on an asset that already exists. Render
 * textures share the table of plain textures, so one name cannot stand for both.
 */
#include "engine/render/RenderLibrary.h"

#include <map>

#include "engine/io/Log.h"

namespace engine {
namespace {
struct Library {
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, Ref<Material>, std::less<>> materials;
  std::map<std::string, Ref<Texture>, std::less<>> textures;
};
Library& L() {
  static Library library;
  return library;
}
template <class T>
Ref<T> FindIn(std::map<std::string, Ref<T>, std::less<>>& map, std::string_view name) {
  auto it = map.find(name);
  if (it == map.end()) return {};
  // A Ref turns null once its asset is destroyed. Dropping the entry here makes the name unknown
  // again, so a later description can make it anew.
  if (!it->second) {
    map.erase(it);
    return {};
  }
  return it->second;
}

Ref<Material> MakeMaterial(const nlohmann::json& j) {
  const std::string name = j.value("name", "");
  const std::string shaderName = j.value("shader", "");
  if (name.empty() || shaderName.empty()) {
    Log::Error("material: a description needs a name and a shader");
    return {};
  }
  Ref<Material> material = Material::Create(Shader::Add(shaderName), name);
  // Without this key the material keeps the queue it was created with; a given value is stored
  // unclamped, even -1.
  if (auto it = j.find("renderQueue"); it != j.end()) material->SetRenderQueue(it->get<int>());
  if (auto it = j.find("mainTexture"); it != j.end()) material->SetMainTexture(RenderLibrary::TextureFromJson(*it));
  if (auto it = j.find("ints"); it != j.end())
    for (auto& [key, value] : it->items()) material->SetInt(key, value.get<int>());
  // Registered last, so a value of the wrong type, which throws above, leaves the material's name
  // unknown.
  RenderLibrary::AddMaterial(material);
  return material;
}
// The largest side a render target can have; its pixels are made on first use.
constexpr int kMaxRenderTextureSide = 16384;

Ref<RenderTexture> MakeRenderTexture(const nlohmann::json& j) {
  const std::string name = j.value("name", "");
  const int width = j.value("width", 0), height = j.value("height", 0), depthBits = j.value("depthBits", 0);
  // A missing width or height reads as 0 and is refused here; 1 and 16384 pass, 16385 does not.
  const auto side = [](int v) { return v > 0 && v <= kMaxRenderTextureSide; };
  if (name.empty() || !side(width) || !side(height) || depthBits < 0) {
    Log::Error("render texture: a description needs a name, and a width and height from 1 to 16384");
    return {};
  }
  Ref<RenderTexture> texture = RenderTexture::Create(width, height, depthBits, name);
  RenderLibrary::AddTexture(texture);
  return texture;
}
}  // namespace

Ref<Material> RenderLibrary::FindMaterial(std::string_view name) { return FindIn(L().materials, name); }
void RenderLibrary::AddMaterial(const Ref<Material>& material) {
  // A later material of the same name replaces the entry; Refs already handed out keep the earlier
  // one.
  if (material) L().materials[material->name()] = material;
}
Ref<Texture> RenderLibrary::FindTexture(std::string_view name) { return FindIn(L().textures, name); }
void RenderLibrary::AddTexture(const Ref<Texture>& texture) {
  if (texture) L().textures[texture->name()] = texture;
}
void RenderLibrary::Clear() { L() = Library{}; }

Ref<Material> RenderLibrary::MaterialFromJson(const nlohmann::json& j) {
  if (j.is_null()) return {};
  if (j.is_string()) {
    const std::string name = j.get<std::string>();
    Ref<Material> found = FindMaterial(name);
    if (!found) Log::Error("material: no material named \"" + name + "\"");
    return found;
  }
  if (!j.is_object()) {
    Log::Error("material: expected a name or a description");
    return {};
  }
  if (Ref<Material> found = FindMaterial(j.value("name", ""))) return found;
  return MakeMaterial(j);
}

Ref<Texture> RenderLibrary::TextureFromJson(const nlohmann::json& j) {
  if (j.is_null()) return {};
  const bool described = j.is_object();
  const std::string name = described ? j.value("name", "") : j.get<std::string>();
  if (Ref<Texture> found = FindTexture(name)) return found;
  // A bare name makes a 1 by 1 texture, and the first mention fixes the size: "a" followed by
  // {"name": "a", "width": 512} returns the 1 by 1 texture.
  const int width = described ? j.value("width", 1) : 1;
  const int height = described ? j.value("height", 1) : 1;
  Ref<Texture> texture = Texture::Create(name, width, height);
  AddTexture(texture);
  return texture;
}

Ref<RenderTexture> RenderLibrary::RenderTextureFromJson(const nlohmann::json& j) {
  if (j.is_null()) return {};
  if (!j.is_string() && !j.is_object()) {
    Log::Error("render texture: expected a name or a description");
    return {};
  }
  const std::string name = j.is_string() ? j.get<std::string>() : j.value("name", "");
  Ref<Texture> found = FindTexture(name);
  // A plain texture under this name gives null even for a full description, so the render texture
  // must be described before TextureFromJson first meets its name.
  if (found) {
    Ref<RenderTexture> texture = RefCast<RenderTexture>(found);
    if (!texture) Log::Error("render texture: \"" + LogSafe(name) + "\" is a texture of another kind");
    return texture;
  }
  if (j.is_object()) return MakeRenderTexture(j);
  Log::Error("render texture: no render texture named \"" + LogSafe(name) + "\"");
  return {};
}

}  // namespace engine
