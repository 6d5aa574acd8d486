/*
 * Turns a key into a built-in resource path through an index that LoadBundleAssets must have
 * created first; until then every get returns null.
 */
#include "Scripts/Oltrave/FileSystem/ResourcesStream.h"

#include "engine/io/BuiltinResources.h"

namespace Vantor {

void ResourcesStream::LoadBundleAssets() {
  mBundleAssets = std::make_unique<BundleAssets>();
  engine::Ref<engine::TextAsset> text = engine::BuiltinResources::LoadText("bundle_assets");
  if (!text) return;
  mBundleAssets->Load(text.get());
  mBundleAssets->RemoveRootDir();
}

engine::Ref<engine::Asset> ResourcesStream::GetAsset(std::string key, const engine::Type& type) {
  if (!mBundleAssets) return {};
  const BundleAssetInfo* row = mBundleAssets->GetStreamName(key);
  if (!row) return {};
  // A row with bundle name ui and name Main loads ui/Main.
  return engine::BuiltinResources::Load(row->bundleName + "/" + row->name, type);
}

}  // namespace Vantor
