/*
 * Keeps the application's environment in one process-wide record that the static getters and
 * setters read and write directly. Values are stored as given and nobody is notified, so a change
 * shows at the next read. The folder and version getters return references into the record, so a
 * reference held across a setter or Reset shows the new value.
 */
#include "engine/player/Application.h"

namespace engine {
namespace {
struct AppState {
  std::filesystem::path writable = "data";
  std::filesystem::path shipped = "shipped";
  std::filesystem::path dataPath = ".";
  RuntimePlatform platform = RuntimePlatform::Android;
  std::string version = "1.0.0";
  NetworkReach reach = NetworkReach::LocalNetwork;
  bool runInBackground = false;
  bool playing = true;
};
// Built on the first call, so it is ready even for code that runs during static initialisation.
AppState& S() {
  static AppState s;
  return s;
}
}  // namespace

const std::filesystem::path& Application::writableFolder() { return S().writable; }
void Application::SetWritableFolder(std::filesystem::path path) { S().writable = std::move(path); }
const std::filesystem::path& Application::shippedFolder() { return S().shipped; }
void Application::SetShippedFolder(std::filesystem::path path) { S().shipped = std::move(path); }
const std::filesystem::path& Application::dataPath() { return S().dataPath; }
void Application::SetDataPath(std::filesystem::path path) { S().dataPath = std::move(path); }
RuntimePlatform Application::platform() { return S().platform; }
void Application::SetPlatform(RuntimePlatform platform) { S().platform = platform; }
const std::string& Application::version() { return S().version; }
void Application::SetVersion(std::string version) { S().version = std::move(version); }
NetworkReach Application::networkReach() { return S().reach; }
void Application::SetNetworkReach(NetworkReach reach) { S().reach = reach; }
bool Application::runInBackground() { return S().runInBackground; }
void Application::SetRunInBackground(bool run) { S().runInBackground = run; }
bool Application::isPlaying() { return S().playing; }
void Application::SetPlaying(bool playing) { S().playing = playing; }
// Assigning a fresh record brings back the defaults above in every field; references handed out
// earlier stay valid.
void Application::Reset() { S() = AppState{}; }

}  // namespace engine
