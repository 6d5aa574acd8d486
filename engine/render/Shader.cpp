/*
 * Owns the process's shaders by name and hands out Refs to them, and separately numbers property
 * names. Find, Add and Remove work on the first table; PropertyId alone uses the second.
 */
#include "engine/render/Shader.h"

#include <map>
#include <memory>

namespace engine {
namespace {
std::map<std::string, std::unique_ptr<Shader>, std::less<>>& Registry() {
  static std::map<std::string, std::unique_ptr<Shader>, std::less<>> registry;
  return registry;
}
std::map<std::string, int, std::less<>>& PropertyIds() {
  static std::map<std::string, int, std::less<>> ids;
  return ids;
}
}  // namespace

Shader::Shader(std::string name, int renderQueue) : Asset(std::move(name)), renderQueue_(renderQueue) {}

Ref<Shader> Shader::Find(std::string_view name) {
  auto it = Registry().find(name);
  if (it == Registry().end()) return {};
  return Ref<Shader>(it->second.get());
}

Ref<Shader> Shader::Add(std::string name, int renderQueue) {
  // The first registration keeps its queue: after Add("A"), Add("A", 2000) still returns a shader
  // with queue 3000.
  if (auto existing = Find(name)) return existing;
  auto shader = std::make_unique<Shader>(name, renderQueue);
  Shader* raw = shader.get();
  Registry()[std::move(name)] = std::move(shader);
  return Ref<Shader>(raw);
}

void Shader::Remove(std::string_view name) {
  auto it = Registry().find(name);
  if (it == Registry().end()) return;
  it->second->Unload();
  Registry().erase(it);
}

int Shader::PropertyId(std::string_view name) {
  auto& ids = PropertyIds();
  if (auto it = ids.find(name); it != ids.end()) return it->second;
  // Entries are not removed, so size plus one is always a new id: the first three names get 1, 2
  // and 3.
  const int id = static_cast<int>(ids.size()) + 1;
  ids.emplace(std::string(name), id);
  return id;
}

}  // namespace engine
