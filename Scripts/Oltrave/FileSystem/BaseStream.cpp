/*
 * Supplies the fallback behaviour of an asset stream: asset and handle lookups come back null or
 * empty, and the routines and tasks suspend once before they end. Two helpers do work of their
 * own, one trimming stream names and one looking up bundle names in mBundleAssets, which nothing
 * here fills.
 */
#include "Scripts/Oltrave/FileSystem/BaseStream.h"

#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "engine/io/Log.h"

namespace Vantor {

void BaseStream::Init(engine::SceneObject* rootObj) {
  (void)rootObj;
  engine::Log::Info("CDN=" + engine::LogSafe(FileSystemSetting::GetCDN()) + "asset");
}

// The co_await is what makes this body a coroutine, so a waiting caller gets a routine that ends
// by itself.
engine::Routine BaseStream::LoadFileSystem() { co_await engine::wait::NextFrame(); }

std::shared_ptr<AsyncSceneLoader> BaseStream::LoadSceneAsync(std::string key) {
  (void)key;
  return nullptr;
}

engine::Ref<engine::Asset> BaseStream::GetAsset(std::string key, const engine::Type& type) {
  (void)key;
  (void)type;
  return {};
}

// key is taken by value and so lives in the coroutine frame across the wait; type is a reference
// and must outlive the task.
engine::Task<engine::Ref<engine::Asset>> BaseStream::GetAssetAsync(std::string key, const engine::Type& type) {
  (void)key;
  (void)type;
  co_await engine::wait::RealSeconds(0.001);
  co_return engine::Ref<engine::Asset>();
}

// Goes through the typed template into the virtual GetAsset, so a stream that overrides only that
// one also serves scripts: "main" is looked up as "main_bytes".
engine::Ref<engine::TextAsset> BaseStream::GetLuaAsset(std::string key) {
  return GetAsset<engine::TextAsset>(key + "_bytes");
}

bool BaseStream::CheckAddressValid(std::string key) {
  (void)key;
  return false;
}

AssetHandle BaseStream::LoadAssetSync(std::string key) {
  (void)key;
  return nullptr;
}

AssetHandle BaseStream::LoadAssetAsync(std::string key) {
  (void)key;
  return nullptr;
}

AssetHandle BaseStream::LoadAssetSync(std::string key, const engine::Type& type) {
  (void)key;
  (void)type;
  return nullptr;
}

AssetHandle BaseStream::LoadAssetAsync(std::string key, const engine::Type& type) {
  (void)key;
  (void)type;
  return nullptr;
}

// Answers true for any key, whereas CheckAddressValid answers false, so the two defaults cannot
// stand in for each other.
engine::Task<bool> BaseStream::IsAssetExistsAsync(std::string key) {
  (void)key;
  co_await engine::wait::RealSeconds(0.001);
  co_return true;
}

AssetBundleFileInfo* BaseStream::GetAssetBundleFileInfo(std::string key) {
  (void)key;
  return nullptr;
}

engine::Routine BaseStream::CoStartBackgroundLoading(std::function<void(AssetBundleListDwnloader&)> collectNextRoomFish) {
  (void)collectNextRoomFish;
  co_await engine::wait::NextFrame();
}

std::shared_ptr<FileListDwnloader> BaseStream::GetStartDwnloader() { return nullptr; }
std::shared_ptr<FileListDwnloader> BaseStream::GetDwnloader() { return nullptr; }

std::shared_ptr<FileListDwnloader> BaseStream::GetABDwnloader(std::string groupName) {
  (void)groupName;
  return nullptr;
}

// Only one slash goes: "a/b//" becomes "a/b/", and "/" becomes an empty string.
void BaseStream::CheckStreamName(std::string& streamName) {
  if (!streamName.empty() && streamName.back() == '/') streamName.pop_back();
}

std::string BaseStream::ToFullPath(const std::string& key) const {
  if (!mBundleAssets) return "";
  const BundleAssetInfo* row = mBundleAssets->GetStreamName(key);
  return row ? row->bundleName : "";
}

}  // namespace Vantor
