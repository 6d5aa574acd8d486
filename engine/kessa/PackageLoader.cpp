// Flow of a load: Begin resolves the location (a failure ends the handle at once), then either
// completes at once (synchronous: Acquire, read; a raw file on disk, whose bytes are read when asked
// for) or queues a Pending entry. Update walks the queue by priority: an entry whose bundles are
// missing waits for its own download job; once they are on disk it is completed like a synchronous
// load. A scene then waits for the engine's switch, after which the package's previous scene handle
// is released.
#include "engine/kessa/PackageLoader.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Scenes.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/io/Files.h"
#include "engine/kessa/BundleTable.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/ManagerLog.h"
#include "engine/kessa/NameCheck.h"
#include "engine/kessa/Package.h"

namespace kessa {
namespace {

engine::BundleAssetKind BundleKind(AssetType type) {
  switch (type) {
    case AssetType::Text: return engine::BundleAssetKind::Text;
    case AssetType::Template: return engine::BundleAssetKind::Template;
    case AssetType::Scene: return engine::BundleAssetKind::Scene;
    default: return engine::BundleAssetKind::Binary;
  }
}

const engine::Type& EngineType(AssetType type) {
  if (type == AssetType::Template) return engine::Template::StaticType();
  return engine::TextAsset::StaticType();
}

}  // namespace

PackageLoader::~PackageLoader() = default;

std::shared_ptr<AssetLoad> PackageLoader::OpenAsset(const std::string& location, const engine::Type& type,
                                                    bool async, int priority) {
  auto handle = std::make_shared<AssetLoad>(package_.name(), location, type);
  Begin(handle, Kind::Asset, async, priority);
  return handle;
}

std::shared_ptr<PackageSceneLoad> PackageLoader::OpenScene(const std::string& location, int priority) {
  auto handle = std::make_shared<PackageSceneLoad>(package_.name(), location);
  Begin(handle, Kind::Scene, true, priority);
  return handle;
}

std::shared_ptr<RawFileLoad> PackageLoader::OpenRawFile(const std::string& location, bool async, int priority) {
  auto handle = std::make_shared<RawFileLoad>(package_.name(), location);
  Begin(handle, Kind::Raw, async, priority);
  return handle;
}

void PackageLoader::Fail(LoadHandle& handle, std::string error, bool warning) {
  if (warning) {
    ManagerLog::Warning(error);
  } else {
    ManagerLog::Error(error);
  }
  handle.Fail(std::move(error));
}

const ManifestAsset* PackageLoader::Resolve(LoadHandle& handle, Kind kind) {
  const std::string what = fmt::format("package {}: cannot load {}", NameCheck::Quote(package_.name()),
                                       NameCheck::Quote(handle.location()));
  if (!package_.isAlive()) return Fail(handle, what + ": the package was removed"), nullptr;
  const Manifest* manifest = package_.manifest();
  if (!manifest) return Fail(handle, what + ": no manifest is loaded"), nullptr;
  const ManifestAsset* asset = manifest->FindAsset(handle.location());
  if (!asset) return Fail(handle, what + ": no such location", true), nullptr;
  const bool isScene = asset->type == AssetType::Scene, isRaw = asset->type == AssetType::Raw;
  if (kind == Kind::Scene && !isScene) return Fail(handle, what + ": it is not a scene"), nullptr;
  if (kind == Kind::Raw && !isRaw) return Fail(handle, what + ": it is not a raw file"), nullptr;
  if (kind == Kind::Asset && (isScene || isRaw))
    return Fail(handle, fmt::format("{}: it is a {}, not an asset", what, AssetTypeName(asset->type))), nullptr;
  if (kind == Kind::Asset) {
    const auto& wanted = static_cast<AssetLoad&>(handle).requestedType();
    if (!EngineType(asset->type).Is(wanted))
      return Fail(handle, fmt::format("{}: it is a {}, not a {}", what, AssetTypeName(asset->type), wanted.name)),
             nullptr;
  }
  return asset;
}

void PackageLoader::Begin(std::shared_ptr<LoadHandle> handle, Kind kind, bool async, int priority) {
  const ManifestAsset* asset = Resolve(*handle, kind);
  if (!asset) return;
  handle->MarkLoading();
  Pending pending{handle, kind, priority, nextOrder_++, package_.manifest()->DependencyClosure(asset->bundle), {}};
  if (!async) {
    Complete(pending);
    return;
  }
  std::vector<size_t> missing = package_.content_.Missing(pending.bundles);
  // A raw file on disk has nothing left to load (its bytes are read when asked for): it is ready
  // now, so a routine that waits on it goes on in this frame.
  if (missing.empty() && kind == Kind::Raw) {
    Complete(pending);
    return;
  }
  if (!missing.empty()) {
    pending.download = package_.MakeJob(missing, Package::kLoadDownloadParallel, Package::kLoadDownloadRetries,
                                        Package::kLoadDownloadTimeout);
    pending.download->Start();
  }
  pending_.push_back(std::move(pending));
}

bool PackageLoader::Acquire(LoadHandle& handle, const std::vector<size_t>& bundles) {
  const Manifest& manifest = *package_.manifest();
  BundleTable& table = *package_.bundles_;
  std::vector<std::string> held;
  auto giveBack = [&] {
    for (const std::string& key : held) table.Release(key);
  };
  for (size_t index : bundles) {
    const ManifestBundle& bundle = manifest.bundles[index];
    auto path = package_.content_.LocalPath(index);
    if (!path) {
      giveBack();
      Fail(handle, fmt::format("package {}: cannot load {}: bundle {} is not on disk; download it first",
                               NameCheck::Quote(package_.name()), NameCheck::Quote(handle.location()),
                               NameCheck::Quote(bundle.name)));
      return false;
    }
    const std::string key = package_.BundleKey(index);
    std::string error;
    if (!table.Acquire(key, *path, bundle.raw, &error)) {
      giveBack();
      // A cached copy that cannot be opened is broken: it goes, so the next download replaces it.
      const std::string cacheName = package_.content_.CacheName(bundle);
      if (package_.content_.IsCached(cacheName)) {
        engine::files::RemoveFile(*path);
        package_.content_.MarkMissing(cacheName);
      }
      Fail(handle, fmt::format("package {}: cannot load {}: {}", NameCheck::Quote(package_.name()),
                               NameCheck::Quote(handle.location()), error));
      return false;
    }
    held.push_back(key);
  }
  handle.Hold(package_.bundles_, std::move(held));
  return true;
}

void PackageLoader::LoadAssetObject(AssetLoad& handle, const ManifestAsset& asset) {
  std::string error;
  auto object = package_.bundles_->LoadAsset(package_.BundleKey(asset.bundle), asset.location,
                                             BundleKind(asset.type), &error);
  if (!object) {
    Fail(handle, fmt::format("package {}: cannot load {}: {}", NameCheck::Quote(package_.name()),
                             NameCheck::Quote(asset.location), error));
    return;
  }
  handle.SetAsset(std::move(object));
  handle.Finish();
}

// Loads a pending entry whose bundles are on disk (a scene only starts its engine switch).
void PackageLoader::Complete(Pending& pending) {
  LoadHandle& handle = *pending.handle;
  const ManifestAsset* asset = package_.manifest() ? package_.manifest()->FindAsset(handle.location()) : nullptr;
  if (!asset || package_.manifest()->DependencyClosure(asset->bundle) != pending.bundles) {
    // The active manifest changed meanwhile: resolve again against the new one.
    asset = Resolve(handle, pending.kind);
    if (!asset) return;
    pending.bundles = package_.manifest()->DependencyClosure(asset->bundle);
  }
  if (!Acquire(handle, pending.bundles)) return;
  if (pending.kind == Kind::Asset) return LoadAssetObject(static_cast<AssetLoad&>(handle), *asset);
  if (pending.kind == Kind::Raw) {
    auto& raw = static_cast<RawFileLoad&>(handle);
    raw.SetPath(*package_.content_.LocalPath(asset->bundle));
    raw.Finish();
    return;
  }
  StartScene(pending);
}

void PackageLoader::StartScene(Pending& pending) {
  auto& handle = static_cast<PackageSceneLoad&>(*pending.handle);
  std::string error;
  const ManifestAsset* asset = package_.manifest()->FindAsset(handle.location());
  auto data = package_.bundles_->LoadScene(package_.BundleKey(asset->bundle), asset->location, &error);
  if (!data) {
    Fail(handle, fmt::format("package {}: cannot load scene {}: {}", NameCheck::Quote(package_.name()),
                             NameCheck::Quote(handle.location()), error));
    return;
  }
  handle.SetEngineLoad(engine::Scenes::LoadAsync(handle.sceneName(), std::move(*data)));
  handle.SetProgress(0.9f);
  pending.sceneStarted = true;
}

bool PackageLoader::AdvanceScene(Pending& pending) {
  auto handle = std::static_pointer_cast<PackageSceneLoad>(pending.handle);
  const auto& load = handle->engineLoad();
  if (!load->isDone()) return false;
  if (load->failed()) {
    Fail(*handle, fmt::format("package {}: scene {}: {}", NameCheck::Quote(package_.name()),
                              NameCheck::Quote(handle->location()), load->error()));
    return true;
  }
  handle->Finish();
  // Single mode: the scene this one replaced lets go of its bundles.
  if (auto previous = currentScene_.lock(); previous && previous != handle) previous->Release();
  currentScene_ = handle;
  return true;
}

bool PackageLoader::Advance(Pending& pending) {
  LoadHandle& handle = *pending.handle;
  if (handle.released() || handle.isDone()) {
    if (pending.download && !pending.download->isDone()) pending.download->Cancel();
    return true;
  }
  if (pending.sceneStarted) return AdvanceScene(pending);
  if (pending.download) {
    const DownloadJob& job = *pending.download;
    if (job.status() == OpStatus::Failed) {
      Fail(handle, fmt::format("package {}: cannot load {}: {}", NameCheck::Quote(package_.name()),
                               NameCheck::Quote(handle.location()), job.error()));
      return true;
    }
    if (!job.isDone()) {
      handle.SetProgress(0.9f * job.progress());
      return false;
    }
  }
  Complete(pending);
  return !pending.sceneStarted || handle.isDone();
}

void PackageLoader::Update() {
  std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
    return a.priority != b.priority ? a.priority > b.priority : a.order < b.order;
  });
  // Completing a load never adds to the queue, but a handle's owner may; walk a stable count.
  const size_t count = pending_.size();
  std::vector<bool> ended(count, false);
  for (size_t i = 0; i < count; ++i) ended[i] = Advance(pending_[i]);
  size_t i = 0;
  std::erase_if(pending_, [&](const Pending&) { return i < count && ended[i++]; });
}

void PackageLoader::FailPending(const std::string& why) {
  auto pending = std::move(pending_);
  pending_.clear();
  for (Pending& p : pending) {
    if (p.download && !p.download->isDone()) p.download->Cancel();
    if (!p.handle->isDone()) Fail(*p.handle, fmt::format("cannot load {}: {}", NameCheck::Quote(p.handle->location()), why));
  }
}

}  // namespace kessa
