#pragma once
// The application's environment as the device reports it: its folders, platform, version, network
// reachability and background running. The player (or a test) sets it up before the first frame.
#include <filesystem>
#include <string>

namespace engine {

enum class RuntimePlatform { Android, IPhone, WindowsPlayer, LinuxPlayer, OSXPlayer, Editor };
enum class NetworkReach { None, Carrier, LocalNetwork };

class Application {
 public:
  // Writable data folder (cache, preferences, downloaded content).
  static const std::filesystem::path& writableFolder();
  static void SetWritableFolder(std::filesystem::path path);
  // Read-only folder of data shipped with the application.
  static const std::filesystem::path& shippedFolder();
  static void SetShippedFolder(std::filesystem::path path);
  // The application's own data folder.
  static const std::filesystem::path& dataPath();
  static void SetDataPath(std::filesystem::path path);

  static RuntimePlatform platform();
  static void SetPlatform(RuntimePlatform platform);
  static const std::string& version();
  static void SetVersion(std::string version);
  static NetworkReach networkReach();
  static void SetNetworkReach(NetworkReach reach);
  static bool runInBackground();
  static void SetRunInBackground(bool run);
  // Whether the game runs (true) or its content is being edited (false); some toolkit parts act
  // differently in the editor.
  static bool isPlaying();
  static void SetPlaying(bool playing);

  static void Reset();
};

}  // namespace engine
