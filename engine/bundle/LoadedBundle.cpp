/*
 * Turns an open bundle file into engine objects and scene data. The openers go through Wrap, which
 * also registers the bundle as a scene source when it holds scenes. A non-null content_ means
 * open: lookups test it first, LoadAsset fills its cache, and both unloads remove the scene source
 * before they give content_ up. Unload closes it on the spot, while UnloadAsync moves it into an
 * operation that can outlive the bundle.
 */
#include "engine/bundle/LoadedBundle.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/bundle/BundleAssetRequest.h"
#include "engine/bundle/BundleFile.h"
#include "engine/bundle/BundleUnloadOperation.h"
#include "engine/core/Scenes.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"

namespace engine {

// Defined here because the header only declares BundleFile, and unique_ptr needs the full type to
// delete it.
LoadedBundle::Content::Content() = default;
LoadedBundle::Content::~Content() = default;

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The kinds an asset of the type may be stored as, in the order they are tried.
std::vector<BundleAssetKind> KindsFor(const Type& type) {
  // The bases Asset and Object are ruled out here and in the next test so that they reach the line
  // trying all three kinds. Scene is in none of the lists, so LoadAsset does not hand out scenes.
  if (Template::StaticType().Is(type) && &type != &Asset::StaticType() && &type != &Object::StaticType())
    return {BundleAssetKind::Template};
  if (TextAsset::StaticType().Is(type) && &type != &Asset::StaticType() && &type != &Object::StaticType())
    return {BundleAssetKind::Text, BundleAssetKind::Binary};
  if (Asset::StaticType().Is(type)) return {BundleAssetKind::Template, BundleAssetKind::Text, BundleAssetKind::Binary};
  return {};
}

std::unique_ptr<Asset> MakeAsset(const std::string& name, BundleAssetKind kind, std::span<const uint8_t> bytes,
                                 std::string* error) {
  if (kind != BundleAssetKind::Template)
    return std::make_unique<TextAsset>(name, std::string(bytes.begin(), bytes.end()));
  // With exceptions off, malformed text gives a discarded value, which the next test catches.
  auto tree = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (tree.is_discarded() || !tree.is_object()) {
    SetError(error, fmt::format("the template \"{}\" is not a JSON object", name));
    return nullptr;
  }
  return std::make_unique<Template>(name, std::move(tree));
}

}  // namespace

LoadedBundle::LoadedBundle(std::unique_ptr<BundleFile> file, std::string label)
    : content_(std::make_unique<Content>()), label_(std::move(label)) {
  content_->file = std::move(file);
  // A shared slot holding this address; the destructor nulls it, so whoever still holds the slot
  // finds null instead of a dead bundle.
  self_ = std::make_shared<LoadedBundle*>(this);
}

LoadedBundle::~LoadedBundle() {
  Unload(true);
  *self_ = nullptr;
}

std::unique_ptr<LoadedBundle> LoadedBundle::Wrap(std::unique_ptr<BundleFile> file, std::string label) {
  if (!file) return nullptr;
  std::unique_ptr<LoadedBundle> bundle(new LoadedBundle(std::move(file), std::move(label)));
  if (bundle->GetAllScenePaths().empty()) return bundle;
  LoadedBundle* raw = bundle.get();
  // The raw pointer stays valid because the bundle is neither copied nor moved, and its destructor
  // unloads, which removes the source.
  bundle->sceneSource_ = Scenes::AddSource([raw](std::string_view name) { return raw->SceneData(name); });
  return bundle;
}

std::unique_ptr<LoadedBundle> LoadedBundle::LoadFromFile(const std::filesystem::path& path, std::string* error) {
  return LoadFromFile(path, 0, error);
}

std::unique_ptr<LoadedBundle> LoadedBundle::LoadFromFile(const std::filesystem::path& path, uint64_t offset,
                                                         std::string* error) {
  return Wrap(BundleFile::OpenAt(path, offset, error), path.string());
}

std::unique_ptr<LoadedBundle> LoadedBundle::LoadFromStream(SeekableStream& stream, std::string* error) {
  return Wrap(BundleFile::OpenStream(stream, error), "stream");
}

std::vector<std::string> LoadedBundle::GetAllScenePaths() const {
  return content_ ? content_->file->SceneNames() : std::vector<std::string>{};
}

std::vector<std::string> LoadedBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  if (!content_) return names;
  // A name stored under two kinds forms two neighbouring entries and is listed once.
  for (const auto& asset : content_->file->Assets())
    if (names.empty() || names.back() != asset.name) names.push_back(asset.name);
  return names;
}

std::string LoadedBundle::SceneNameOfPath(std::string_view path) {
  // Folders go first, so a dot in one is not taken for an extension: "v1.2/Lobby" gives "Lobby".
  // Just the last extension is cut: "a.b.scene" gives "a.b".
  size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  size_t dot = path.find_last_of('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return std::string(path);
}

std::optional<nlohmann::json> LoadedBundle::SceneData(std::string_view name) const {
  if (!content_) return std::nullopt;
  for (const std::string& path : content_->file->SceneNames()) {
    if (SceneNameOfPath(path) != name) continue;
    auto bytes = content_->file->LoadView(path, BundleAssetKind::Scene);
    // The first path with a matching name decides; if it is unreadable, later ones are not tried.
    if (!bytes) return std::nullopt;
    auto data = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (data.is_discarded() || !data.is_object()) return std::nullopt;
    return data;
  }
  return std::nullopt;
}

Ref<Asset> LoadedBundle::LoadAsset(std::string_view name, const Type& type, std::string* error) {
  if (!content_) {
    SetError(error, fmt::format("bundle {} is unloaded", label_));
    return {};
  }
  for (BundleAssetKind kind : KindsFor(type)) {
    if (!content_->file->Contains(name, kind)) continue;
    // The kind is part of the key since one name may exist in several kinds. A repeated load finds
    // the object made first.
    const std::string key = fmt::format("{}:{}", static_cast<int>(kind), name);
    if (auto it = content_->assets.find(key); it != content_->assets.end()) return Ref<Asset>(it->second.get());
    // From here a failure ends the load; the remaining kinds are not tried.
    auto bytes = content_->file->LoadView(name, kind, error);
    if (!bytes) return {};
    std::unique_ptr<Asset> asset = MakeAsset(std::string(name), kind, *bytes, error);
    if (!asset) return {};
    Ref<Asset> ref(asset.get());
    content_->assets.emplace(key, std::move(asset));
    return ref;
  }
  SetError(error, fmt::format("bundle {} holds no {} asset \"{}\"", label_, type.name, name));
  return {};
}

std::shared_ptr<BundleAssetRequest> LoadedBundle::LoadAssetAsync(std::string name, const Type& type) {
  return std::make_shared<BundleAssetRequest>(self_, std::move(name), type);
}

void LoadedBundle::Unload(bool unloadAllLoadedObjects) {
  if (!content_) return;
  // Removed before the content closes, so no scene lookup reaches a closing bundle.
  if (sceneSource_) Scenes::RemoveSource(sceneSource_);
  sceneSource_ = 0;
  BundleUnloadOperation::Close(*content_, unloadAllLoadedObjects);
  content_.reset();
}

std::shared_ptr<BundleUnloadOperation> LoadedBundle::UnloadAsync(bool unloadAllLoadedObjects) {
  // A bundle already unloaded gives a null pointer, not a finished operation.
  if (!content_) return nullptr;
  if (sceneSource_) Scenes::RemoveSource(sceneSource_);
  sceneSource_ = 0;
  // The move leaves content_ null, so IsLoaded turns false at once and a later Unload or the
  // destructor finds nothing to close.
  return std::make_shared<BundleUnloadOperation>(std::move(content_), unloadAllLoadedObjects);
}

}  // namespace engine
