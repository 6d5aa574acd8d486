#pragma once
// A bundle file opened for use: its assets become engine objects of the type asked for (made once
// and owned by the bundle), its scenes can be loaded by name while it is open, and it unloads at
// once or asynchronously. Opens from a path, from a path at a byte offset, or from a seekable
// stream that its owner keeps open until the bundle is unloaded. Nothing here logs: failures leave
// their reason in *error.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"

namespace engine {

class BundleFile;
class BundleAssetRequest;
class BundleUnloadOperation;
class SeekableStream;

class LoadedBundle {
 public:
  static std::unique_ptr<LoadedBundle> LoadFromFile(const std::filesystem::path& path, std::string* error = nullptr);
  static std::unique_ptr<LoadedBundle> LoadFromFile(const std::filesystem::path& path, uint64_t offset,
                                                    std::string* error = nullptr);
  static std::unique_ptr<LoadedBundle> LoadFromStream(SeekableStream& stream, std::string* error = nullptr);
  // Unloads with every loaded object, when still open.
  ~LoadedBundle();
  LoadedBundle(const LoadedBundle&) = delete;
  LoadedBundle& operator=(const LoadedBundle&) = delete;

  bool IsLoaded() const { return content_ != nullptr; }
  const std::string& label() const { return label_; }

  // The scene assets' names as stored (a path such as "Assets/Scenes/Lobby.scene"), sorted. A
  // scene loads by the name without folders and extension.
  std::vector<std::string> GetAllScenePaths() const;
  // Names of every asset of the bundle, sorted.
  std::vector<std::string> GetAllAssetNames() const;

  // The asset of that name as an object of the type: a template for Template, a text asset for
  // TextAsset (text or opaque bytes), and for Asset whatever kind the name has. Null when the
  // bundle holds no such asset, or is unloaded.
  Ref<Asset> LoadAsset(std::string_view name, const Type& type, std::string* error = nullptr);
  template <class T>
  Ref<T> LoadAsset(std::string_view name) {
    return RefCast<T>(LoadAsset(name, T::StaticType()));
  }
  // The same load, finished in a later frame.
  std::shared_ptr<BundleAssetRequest> LoadAssetAsync(std::string name, const Type& type);

  // Closes the file; with unloadAllLoadedObjects the objects loaded from it die for every Ref,
  // without it they stay alive (owned by the engine until the process ends).
  void Unload(bool unloadAllLoadedObjects);
  // The same, completed in a later frame or at once by the operation's WaitForCompletion. The
  // bundle counts as unloaded at once; its scenes are gone at once too.
  std::shared_ptr<BundleUnloadOperation> UnloadAsync(bool unloadAllLoadedObjects);

  // The JSON of the scene whose stripped name is name; none when absent.
  std::optional<nlohmann::json> SceneData(std::string_view name) const;
  // "a/b/Lobby.scene" -> "Lobby".
  static std::string SceneNameOfPath(std::string_view path);

  // The state an unload hands over: the file and the objects made from it ("<kind>:<name>").
  struct Content {
    Content();
    ~Content();
    std::unique_ptr<BundleFile> file;
    std::map<std::string, std::unique_ptr<Asset>> assets;
  };

 private:
  LoadedBundle(std::unique_ptr<BundleFile> file, std::string label);
  static std::unique_ptr<LoadedBundle> Wrap(std::unique_ptr<BundleFile> file, std::string label);

  std::unique_ptr<Content> content_;
  std::string label_;
  int sceneSource_ = 0;
  std::shared_ptr<LoadedBundle*> self_;  // asynchronous loads hold it weakly
};

}  // namespace engine
