#pragma once
// The handle of one asset loaded from a package: the asset as an engine object of the type asked
// for (a text asset, a template, or any asset), and spawning a copy of a template.
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/kessa/LoadHandle.h"

namespace kessa {

class AssetLoad final : public LoadHandle {
 public:
  AssetLoad(std::string package, std::string location, const engine::Type& type)
      : LoadHandle(std::move(package), std::move(location)), type_(&type) {}

  const engine::Type& requestedType() const { return *type_; }
  // The asset; null unless the handle is valid and done.
  engine::Ref<engine::Asset> asset() const;
  template <class T>
  engine::Ref<T> As() const {
    return engine::RefCast<T>(asset());
  }
  // A new copy of the template as a root of the active scene, or under parent; null when the
  // handle holds no template.
  engine::Ref<engine::SceneObject> Spawn(engine::SceneObject* parent = nullptr) const;

  void SetAsset(engine::Ref<engine::Asset> asset) { asset_ = std::move(asset); }

 protected:
  void OnRelease() override { asset_.reset(); }

 private:
  const engine::Type* type_;
  engine::Ref<engine::Asset> asset_;
};

}  // namespace kessa
