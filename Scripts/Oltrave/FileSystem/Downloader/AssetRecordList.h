#pragma once
// A per-scene record of the asset keys loaded and when, written out as a preload list, and Info,
// one entry of it, whose Parse is the one reader of the preload-list line format ("key", or "key",
// a separator "|", ";" or "=", and the load time in seconds).
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

class AssetRecordList {
 public:
  class Info {
   public:
    std::string key;
    // Seconds from the start of the record to the key's first load.
    float time = 0;

    // Reads one line; key stays "" for an empty line, and for a malformed one (logged).
    void Parse(std::string_view content);
  };

  // The parser every preload-list reader shares.
  static Info commonParser;
  static inline float preloadTime = 3600;

  explicit AssetRecordList(std::string sceneName);

  // preloadTime while background loading is on, else 3600.
  static float GetPreloadTime();

  // Records the key once, at its first load.
  void AddKey(const std::string& key);
  // AddKey for template keys ("_prefab") only.
  void AddSyncKey(const std::string& key);
  // The key's entry or null; valid until the next key is added.
  const Info* FindKey(std::string_view key) const;
  const std::vector<Info>& keys() const { return mKeyList; }

  // Writes "<data>/Bundles/script/bundles/room_assets_list/<fileName>.txt", one "key|time" line per
  // entry. A file name holding a path separator or ".." is refused with an error (false); a failed
  // write throws std::runtime_error.
  bool SaveLoadedStreamName();
  bool SaveLoadedStreamName(const std::string& fileName);

 private:
  std::vector<Info> mKeyList;
  std::string mSceneName;
  float mBeginTime;
};

}  // namespace Vantor
