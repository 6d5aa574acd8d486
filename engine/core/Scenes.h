#pragma once
// Scene loading by name. A scene is a JSON list of root objects, found in the built-in resources or in
// a registered source (an opened bundle). Loading in single mode replaces the active scene: the old
// scene's objects are destroyed (objects kept across loads stay), then the new ones are built.
// Loads are asynchronous: the switch happens at the start of a later frame.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/routine/WaitObject.h"

namespace engine {

// Progress of one scene load; a routine can await it.
class SceneLoad final : public WaitObject {
 public:
  explicit SceneLoad(std::string name) : sceneName_(std::move(name)) {}
  const std::string& sceneName() const { return sceneName_; }
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  bool keepWaiting() override { return !done_; }

 private:
  friend class Scenes;
  std::string sceneName_;
  float progress_ = 0;
  bool done_ = false;
  std::string error_;
  std::optional<nlohmann::json> data_;
  long long readyFrame_ = 0;
};

class Scenes {
 public:
  using Source = std::function<std::optional<nlohmann::json>(std::string_view name)>;
  static int AddSource(Source source);
  static void RemoveSource(int id);
  static bool Exists(std::string_view name);

  static std::shared_ptr<SceneLoad> LoadAsync(std::string name);
  // Loads a scene whose data the caller already holds (a scene from a bundle).
  static std::shared_ptr<SceneLoad> LoadAsync(std::string name, nlohmann::json data);
  // Switches at once; false (with a log line) when there is no such scene.
  static bool LoadNow(std::string name);

  static const std::string& activeSceneName();
  // Called by the frame loop: activates the loads whose switch is due.
  static void ProcessPending();
  static void Reset();

 private:
  static std::optional<nlohmann::json> FindData(std::string_view name);
  static void Activate(SceneLoad& load);
};

}  // namespace engine
