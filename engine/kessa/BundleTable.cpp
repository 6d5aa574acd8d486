/*
 * Keeps bundles open by key, each with a count of holders and the assets loaded from it so far.
 * Acquire opens or shares a bundle and Release only lowers the count; the file and assets stay
 * until FreeUnreferenced finds the count at zero or FreeAll clears the table. LoadAsset and
 * LoadScene need a bundle that was acquired and is not raw. The table owns the assets and callers
 * receive Refs to them.
 */
#include "engine/kessa/BundleTable.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/bundle/BundleFile.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"

namespace kessa {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The kind is part of the key so that a template and a text asset of the same name stay separate
// entries. It comes first, as a number, so a colon inside the name cannot make two keys equal.
std::string AssetKey(const std::string& name, engine::BundleAssetKind kind) {
  return fmt::format("{}:{}", static_cast<int>(kind), name);
}

}  // namespace

struct BundleTable::Bundle {
  std::filesystem::path path;
  std::unique_ptr<engine::BundleFile> file;  // null for a raw bundle
  int holders = 0;
  // Owns one object per name and kind, which repeated loads share.
  std::map<std::string, std::unique_ptr<engine::Asset>> assets;
};

BundleTable::BundleTable() = default;

BundleTable::~BundleTable() { FreeAll(); }

bool BundleTable::Acquire(const std::string& key, const std::filesystem::path& path, bool raw,
                          std::string* error) {
  // For a key already in the table, path and raw are ignored and only the count rises. A bundle
  // idle at zero holders is taken up again without reopening its file.
  auto it = bundles_.find(key);
  if (it != bundles_.end()) {
    ++it->second->holders;
    return true;
  }
  auto bundle = std::make_unique<Bundle>();
  bundle->path = path;
  if (!raw) {
    std::string why;
    bundle->file = engine::BundleFile::Open(path, &why);
    // Nothing has been added to the table yet, so after a failure a later Acquire tries the file
    // again.
    if (!bundle->file) {
      SetError(error, fmt::format("bundle file {} cannot be opened: {}", path.filename().string(), why));
      return false;
    }
  }
  bundle->holders = 1;
  bundles_.emplace(key, std::move(bundle));
  return true;
}

void BundleTable::Release(const std::string& key) {
  auto it = bundles_.find(key);
  // An unknown key or a count already at zero is ignored, so the count never goes negative.
  if (it != bundles_.end() && it->second->holders > 0) --it->second->holders;
}

BundleTable::Bundle* BundleTable::Find(const std::string& key, std::string* error) {
  auto it = bundles_.find(key);
  // A raw bundle is refused like an unknown key, since it has no opened file to read from. The
  // returned pointer is good only until the entry is freed.
  if (it == bundles_.end() || !it->second->file) {
    SetError(error, "the bundle is not open");
    return nullptr;
  }
  return it->second.get();
}

engine::Ref<engine::Asset> BundleTable::LoadAsset(const std::string& key, const std::string& name,
                                                  engine::BundleAssetKind kind, std::string* error) {
  Bundle* bundle = Find(key, error);
  if (!bundle) return {};
  const std::string assetKey = AssetKey(name, kind);
  if (auto it = bundle->assets.find(assetKey); it != bundle->assets.end())
    return engine::Ref<engine::Asset>(it->second.get());
  std::string why;
  auto bytes = bundle->file->LoadView(name, kind, &why);
  if (!bytes) {
    SetError(error, fmt::format("asset cannot be read from bundle file {}: {}", bundle->path.filename().string(), why));
    return {};
  }
  std::unique_ptr<engine::Asset> asset;
  if (kind == engine::BundleAssetKind::Template) {
    auto tree = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    // A parse failure gives a discarded value instead of an exception. Failed loads are not
    // stored, so the next call reads the bundle again.
    if (tree.is_discarded() || !tree.is_object()) {
      SetError(error, "the template is not a JSON object");
      return {};
    }
    asset = std::make_unique<engine::Template>(name, std::move(tree));
  } else {
    asset = std::make_unique<engine::TextAsset>(name, std::string(bytes->begin(), bytes->end()));
  }
  // Taken before the move below, which leaves asset empty; the object itself stays at the same
  // address.
  engine::Ref<engine::Asset> ref(asset.get());
  bundle->assets.emplace(assetKey, std::move(asset));
  return ref;
}

// Unlike assets, scenes are not kept: each call reads and parses again, and the caller owns the
// result.
std::optional<nlohmann::json> BundleTable::LoadScene(const std::string& key, const std::string& name,
                                                     std::string* error) {
  Bundle* bundle = Find(key, error);
  if (!bundle) return std::nullopt;
  std::string why;
  auto bytes = bundle->file->LoadView(name, engine::BundleAssetKind::Scene, &why);
  if (!bytes) {
    SetError(error, fmt::format("scene cannot be read from bundle file {}: {}", bundle->path.filename().string(), why));
    return std::nullopt;
  }
  auto data = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (data.is_discarded() || !data.is_object()) {
    SetError(error, "the scene is not a JSON object");
    return std::nullopt;
  }
  return data;
}

void BundleTable::Close(Bundle& bundle) {
  // Each asset is unloaded while it still exists, then destroyed, and the file is closed last. A
  // raw bundle has no file to close.
  for (auto& [key, asset] : bundle.assets) asset->Unload();
  bundle.assets.clear();
  if (bundle.file) bundle.file->Close();
}

size_t BundleTable::FreeUnreferenced() {
  size_t freed = 0;
  for (auto it = bundles_.begin(); it != bundles_.end();) {
    if (it->second->holders > 0) {
      ++it;
      continue;
    }
    Close(*it->second);
    // erase returns the next entry, so the loop advances only in the other branch. With holder
    // counts 0, 2 and 0 the first and last bundles are closed and the result is 2.
    it = bundles_.erase(it);
    ++freed;
  }
  return freed;
}

// Closes bundles whatever their holder count, and the destructor relies on this too. The number is
// taken before the table is emptied.
size_t BundleTable::FreeAll() {
  size_t freed = bundles_.size();
  for (auto& [key, bundle] : bundles_) Close(*bundle);
  bundles_.clear();
  // Raised here but not in FreeUnreferenced, which leaves bundles with holders alone.
  ++generation_;
  return freed;
}

// Gives 0 both for an unknown key and for an idle bundle that is still open; OpenKeys lists the
// idle one.
int BundleTable::Holders(const std::string& key) const {
  auto it = bundles_.find(key);
  return it == bundles_.end() ? 0 : it->second->holders;
}

std::vector<std::string> BundleTable::OpenKeys() const {
  std::vector<std::string> keys;
  for (auto& [key, bundle] : bundles_) keys.push_back(key);
  return keys;
}

}  // namespace kessa
