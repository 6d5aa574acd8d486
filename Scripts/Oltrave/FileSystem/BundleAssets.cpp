/*
 * Builds a key-to-row map from text or binary data and answers lookups from it. Both loaders feed
 * rows through AddKey, which also sorts keys into side lists by bundle path, extension and key
 * text. Loading adds to what is already there. Row pointers handed out point into the map, so they
 * last only as long as their row.
 */
#include "Scripts/Oltrave/FileSystem/BundleAssets.h"

#include "engine/io/BinaryReader.h"
#include "engine/io/Log.h"

namespace Vantor {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string_view Trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Empty pieces are kept: "a||b" gives three pieces and an empty text gives one. The pieces are
// views, so the text must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

}  // namespace

void BundleAssets::AddKey(const std::string& key, const std::string& name, const std::string& ext,
                          const std::string& streamName) {
  AddKey(BundleAssetInfo{key, name, ext, streamName});
}

// A repeated key replaces its row, but the side lists are appended without a duplicate check. A
// loading bundle is tested first, so its prefabs do not reach the window lists.
void BundleAssets::AddKey(BundleAssetInfo info) {
  const std::string& bundle = info.bundleName;
  if (Contains(bundle, "loading/bundles")) {
    loadingRelAssetList.push_back(info.key);
  } else if (info.ext == "prefab") {
    if (Contains(bundle, "main/bundles/window")) gameWindowRelAssetList.push_back(info.key);
    else if (Contains(bundle, "lobby/bundles/window")) lobbyWindowRelAssetList.push_back(info.key);
    else if (Contains(bundle, "common/bundles/window")) commonWindowRelAssetList.push_back(info.key);
  }
  if (Contains(info.key, "audiocontroller_additional")) additionalAudioController.push_back(info.key);
  // Copied, not moved, because the stored row keeps its own key.
  std::string key = info.key;
  mAssetsDic.insert_or_assign(std::move(key), std::move(info));
}

const BundleAssetInfo* BundleAssets::GetStreamName(std::string_view key) const {
  if (key.empty()) return nullptr;
  auto it = mAssetsDic.find(std::string(key));
  return it == mAssetsDic.end() ? nullptr : &it->second;
}

void BundleAssets::Load(const engine::TextAsset* textBundleAssets) {
  if (!textBundleAssets) return;
  for (std::string_view line : Split(textBundleAssets->text(), '\n')) {
    auto fields = Split(Trim(line), '|');
    // Blank lines split into one field and are skipped here, as is a row with a missing or extra
    // field.
    if (fields.size() != 4) continue;
    AddKey(std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3]));
  }
}

// The data starts with a row count. If a read throws, the error is logged and the rows added so
// far stay.
void BundleAssets::LoadBinary(const engine::TextAsset* textBundleAssets) {
  if (!textBundleAssets) return;
  std::string_view data = textBundleAssets->text();
  engine::BinaryReader reader({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  try {
    const int32_t count = reader.ReadInt32();
    for (int32_t i = 0; i < count; ++i) {
      BundleAssetInfo info;
      info.ReadBinary(reader);
      AddKey(std::move(info));
    }
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

// Changes the rows only; map keys and side lists stay as they were sorted from the full path.
void BundleAssets::RemoveRootDir() {
  for (auto& [key, info] : mAssetsDic) info.RemoveRootDir();
}

void BundleAssets::RemoveAtFlag() {
  for (auto& [key, info] : mAssetsDic) info.RemoveAtFlag();
}

}  // namespace Vantor
