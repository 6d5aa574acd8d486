#include "engine/io/BuiltinResources.h"

#include <map>
#include <memory>
#include <string>

#include "engine/io/Files.h"
#include "engine/io/Log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

enum class Kind { Text, Template, Scene };

struct ResourceState {
  fs::path root = "resources";
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> loaded;
};
ResourceState& S() {
  static ResourceState s;
  return s;
}

Kind KindOf(const fs::path& file) {
  auto ext = file.extension().string();
  if (ext == ".template") return Kind::Template;
  if (ext == ".scene") return Kind::Scene;
  return Kind::Text;
}

bool SafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  // The <= lets a trailing slash be noticed: for "ui/" start reaches 3, the size, and the empty
  // last part is refused.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return path.find('\0') == std::string_view::npos;
}

// The file of that path and kind (text: any file that is neither a template nor a scene).
std::optional<fs::path> Locate(std::string_view path, Kind kind) {
  if (!SafePath(path)) return std::nullopt;
  fs::path base = S().root / fs::path(std::string(path));
  std::error_code ec;
  fs::path folder = base.parent_path();
  // The added dot keeps "menu" from matching "menu2.txt".
  const std::string stem = base.filename().string() + ".";
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  std::optional<fs::path> best;
  for (auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
    // A text with a further dot belongs to a longer path: "menu.en.txt" is found as "menu.en", not
    // as "menu". Templates and scenes are exempt from this.
    if (name.find('.', stem.size()) != std::string::npos && KindOf(entry.path()) == Kind::Text) continue;
    if (!entry.is_regular_file(ec) || KindOf(entry.path()) != kind) continue;
    if (!best || entry.path() < *best) best = entry.path();  // stable choice among several
  }
  return best;
}

// The kind is part of the key because a text and a template may share a path: "0:ui/menu" and
// "1:ui/menu".
std::string CacheKey(std::string_view path, Kind kind) {
  return std::to_string(static_cast<int>(kind)) + ":" + std::string(path);
}

template <class T>
Ref<T> Cached(const std::string& key) {
  auto it = S().loaded.find(key);
  // An asset that is no longer alive counts as absent, so the caller loads it again and replaces
  // the entry.
  if (it == S().loaded.end() || !it->second->IsAlive()) return {};
  return RefCast<T>(Ref<Asset>(it->second.get()));
}

}  // namespace

void BuiltinResources::SetRoot(fs::path root) {
  S().root = std::move(root);
  // Keys do not include the root, so entries of the old folder would otherwise answer for the new
  // one.
  S().loaded.clear();
}

const fs::path& BuiltinResources::root() { return S().root; }

Ref<TextAsset> BuiltinResources::LoadText(std::string_view path) {
  std::string key = CacheKey(path, Kind::Text);
  if (auto cached = Cached<TextAsset>(key)) return cached;
  auto file = Locate(path, Kind::Text);
  if (!file) return {};
  auto bytes = files::ReadText(*file);
  if (!bytes) {
    Log::Error("built-in resource \"" + LogSafe(path) + "\" cannot be read");
    return {};
  }
  auto asset = std::make_shared<TextAsset>(fs::path(std::string(path)).filename().string(), std::move(*bytes));
  Ref<TextAsset> ref(asset.get());
  S().loaded[key] = std::move(asset);
  return ref;
}

Ref<Template> BuiltinResources::LoadTemplate(std::string_view path) {
  std::string key = CacheKey(path, Kind::Template);
  if (auto cached = Cached<Template>(key)) return cached;
  auto file = Locate(path, Kind::Template);
  if (!file) return {};
  auto text = files::ReadText(*file);
  nlohmann::json tree = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json(nlohmann::json::value_t::discarded);
  if (tree.is_discarded()) {
    Log::Error("built-in template \"" + LogSafe(path) + "\" is not valid JSON");
    return {};
  }
  auto asset = std::make_shared<Template>(fs::path(std::string(path)).filename().string(), std::move(tree));
  Ref<Template> ref(asset.get());
  S().loaded[key] = std::move(asset);
  return ref;
}

// Each test runs Is in both directions, so either side may be the more general type. When both
// kinds qualify, a template is tried first and a text only if no template loads.
Ref<Asset> BuiltinResources::Load(std::string_view path, const Type& type) {
  if (Template::StaticType().Is(type) || type.Is(Template::StaticType()))
    if (auto t = LoadTemplate(path)) return t;
  if (TextAsset::StaticType().Is(type) || type.Is(TextAsset::StaticType()))
    if (auto t = LoadText(path)) return t;
  return {};
}

std::optional<nlohmann::json> BuiltinResources::SceneData(std::string_view name) {
  auto file = Locate(name, Kind::Scene);
  if (!file) return std::nullopt;
  auto text = files::ReadText(*file);
  nlohmann::json data = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json(nlohmann::json::value_t::discarded);
  if (data.is_discarded()) {
    Log::Error("built-in scene \"" + LogSafe(name) + "\" is not valid JSON");
    return std::nullopt;
  }
  return data;
}

void BuiltinResources::UnloadUnused() {
  std::erase_if(S().loaded, [](auto& entry) {
    // An entry stays only while it is both referenced and alive; others are unloaded before the
    // map lets go of them.
    if (entry.second->RefCount() > 0 && entry.second->IsAlive()) return false;
    entry.second->Unload();
    return true;
  });
}

size_t BuiltinResources::loadedCount() { return S().loaded.size(); }

// Empties the cache whatever the reference counts are, and keeps the root.
void BuiltinResources::Reset() { S().loaded.clear(); }

}  // namespace engine
