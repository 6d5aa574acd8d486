/*
 * Collects the asset keys a scene loads, each with its time since the record began, and writes
 * them as key|time lines, the format Parse reads. AddSyncKey filters keys and hands them to
 * AddKey, which appends in order of first load, and SaveLoadedStreamName keeps that order. Parse
 * fills only its own Info, so list readers can use the static commonParser without a record.
 */
#include "Scripts/Oltrave/FileSystem/Downloader/AssetRecordList.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "Scripts/Oltrave/Base/StringList.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/player/Application.h"
#include "engine/player/Time.h"

namespace Vantor {

AssetRecordList::Info AssetRecordList::commonParser;

// Both fields are reset before any return because one Info is reused line after line; otherwise an
// empty or malformed line would leave the previous key in place. "hero_prefab|2.5" gives that key
// and 2.5, "hero_prefab" alone gives time 0, and three pieces are logged with key left empty.
void AssetRecordList::Info::Parse(std::string_view content) {
  time = 0;
  key.clear();
  if (content.empty()) return;
  StringList pieces;
  pieces.Parse(content);
  const auto& items = pieces.variables;
  if (items.empty() || items.size() > 2) {
    engine::Log::Error("AssetRecordList info parse failed:" + engine::LogSafe(content));
    return;
  }
  key = items[0].content;
  if (items.size() == 2) time = items[1].floatValue();
}

AssetRecordList::AssetRecordList(std::string sceneName)
    : mSceneName(std::move(sceneName)), mBeginTime(static_cast<float>(engine::Time::realtimeSinceStartup())) {}

float AssetRecordList::GetPreloadTime() { return FileSystemSetting::assetBackgroundLoad ? preloadTime : 3600; }

// A repeated key keeps its first time. With the record begun at 12.5 s and the key first loaded at
// 15 s, the entry holds 2.5. The lookup is a linear scan, so the cost grows with the list.
void AssetRecordList::AddKey(const std::string& key) {
  if (FindKey(key)) return;
  Info info;
  info.key = key;
  info.time = static_cast<float>(engine::Time::realtimeSinceStartup()) - mBeginTime;
  mKeyList.push_back(std::move(info));
}

// The marker may stand anywhere in the key, not just at its end.
void AssetRecordList::AddSyncKey(const std::string& key) {
  if (key.find("_prefab") == std::string::npos) return;
  AddKey(key);
}

const AssetRecordList::Info* AssetRecordList::FindKey(std::string_view key) const {
  auto it = std::find_if(mKeyList.begin(), mKeyList.end(), [key](const Info& info) { return info.key == key; });
  return it == mKeyList.end() ? nullptr : &*it;
}

bool AssetRecordList::SaveLoadedStreamName() { return SaveLoadedStreamName(mSceneName); }

bool AssetRecordList::SaveLoadedStreamName(const std::string& fileName) {
  // The name comes from scene and list names: it must stay inside the list folder.
  if (fileName.find_first_of("/\\") != std::string::npos || fileName.find("..") != std::string::npos) {
    engine::Log::Error("AssetRecordList SaveLoadedStreamName refused the file name:" + engine::LogSafe(fileName));
    return false;
  }
  const std::string path = fmt::format("{0}/Bundles/script/bundles/room_assets_list/{1}.txt",
                                       engine::Application::dataPath().string(), fileName);
  std::string text;
  // Without entries the text stays empty and an empty file is still written.
  for (const Info& info : mKeyList) text += fmt::format("{}|{}\n", info.key, info.time);
  if (!engine::files::WriteAtomic(path, text))
    throw std::runtime_error("AssetRecordList SaveLoadedStreamName could not write " + path);
  return true;
}

}  // namespace Vantor
