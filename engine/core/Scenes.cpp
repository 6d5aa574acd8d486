/*
 * Finds scene data by name and swaps it in as the active scene, either at once through LoadNow or
 * from a queue that ProcessPending drains. Both ways end in Activate, which switches the World's
 * scene first and then builds the root objects into it. The registered sources, the id counter and
 * the queue share one static state, which Reset replaces as a whole.
 */
#include "engine/core/Scenes.h"

#include <vector>

#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Log.h"
#include "engine/player/Time.h"

namespace engine {
namespace {
struct SceneState {
  std::vector<std::pair<int, Scenes::Source>> sources;
  int nextId = 1;
  std::vector<std::shared_ptr<SceneLoad>> pending;
};
SceneState& S() {
  static SceneState s;
  return s;
}
}  // namespace

int Scenes::AddSource(Source source) {
  int id = S().nextId++;
  S().sources.emplace_back(id, std::move(source));
  return id;
}

void Scenes::RemoveSource(int id) {
  std::erase_if(S().sources, [id](const auto& s) { return s.first == id; });
}

// Sources are asked in the order they were added and the first answer wins, so a source can
// override a built-in scene of the same name.
std::optional<nlohmann::json> Scenes::FindData(std::string_view name) {
  for (auto& [id, source] : S().sources)
    if (auto data = source(name)) return data;
  return BuiltinResources::SceneData(name);
}

bool Scenes::Exists(std::string_view name) { return FindData(name).has_value(); }

std::shared_ptr<SceneLoad> Scenes::LoadAsync(std::string name) {
  auto data = FindData(name);
  if (!data) {
    auto load = std::make_shared<SceneLoad>(name);
    load->error_ = "scene \"" + name + "\" is not among the built-in scenes or any loaded bundle";
    // The load is returned already done and is not queued, so a routine awaiting it goes on at
    // once and can check failed(). The active scene stays as it is.
    load->done_ = true;
    Log::Error(load->error_);
    return load;
  }
  return LoadAsync(std::move(name), std::move(*data));
}

std::shared_ptr<SceneLoad> Scenes::LoadAsync(std::string name, nlohmann::json data) {
  auto load = std::make_shared<SceneLoad>(std::move(name));
  load->data_ = std::move(data);
  load->progress_ = 0.9f;
  // A load requested in frame 10 is due from frame 11 on.
  load->readyFrame_ = Time::frameCount() + 1;
  S().pending.push_back(load);
  return load;
}

bool Scenes::LoadNow(std::string name) {
  auto data = FindData(name);
  if (!data) {
    Log::Error("scene \"" + name + "\" is not among the built-in scenes or any loaded bundle");
    return false;
  }
  SceneLoad load(std::move(name));
  load.data_ = std::move(data);
  Activate(load);
  return !load.failed();
}

const std::string& Scenes::activeSceneName() { return World::Get().activeScene().name(); }

void Scenes::ProcessPending() {
  auto& pending = S().pending;
  const long long frame = Time::frameCount();
  while (!pending.empty() && pending.front()->readyFrame_ <= frame) {
    auto load = pending.front();
    // Taken off the queue before activation, because handlers run by the build may queue further
    // loads. The local shared_ptr keeps this one alive meanwhile.
    pending.erase(pending.begin());
    Activate(*load);
  }
}

void Scenes::Activate(SceneLoad& load) {
  World::Get().SwitchActiveScene(load.sceneName_);
  const nlohmann::json& data = *load.data_;
  auto objects = data.find("objects");
  if (objects != data.end() && objects->is_array()) {
    // A malformed object marks the load as failed, but the remaining objects are still built.
    for (auto& node : *objects)
      if (!BuildObjectTree(node, nullptr)) load.error_ = "scene \"" + load.sceneName_ + "\" has a malformed object";
  }
  // Released only now, since data refers into it.
  load.data_.reset();
  load.progress_ = 1.0f;
  load.done_ = true;
}

void Scenes::Reset() { S() = SceneState{}; }

}  // namespace engine
