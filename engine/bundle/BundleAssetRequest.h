#pragma once
// An asynchronous asset load from an open bundle: the asset is made in the first frame after the
// request began (or when it is first asked for after that). A routine can wait on it.
#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/routine/WaitObject.h"

namespace engine {

class LoadedBundle;

class BundleAssetRequest final : public WaitObject {
 public:
  // A bundle that is unloaded or destroyed before the request completes gives no asset.
  BundleAssetRequest(std::weak_ptr<LoadedBundle*> bundle, std::string name, const Type& type);

  bool isDone();
  // The loaded asset once done; null before, or when there was none.
  Ref<Asset> asset();
  const std::string& error() const { return error_; }
  bool keepWaiting() override { return !isDone(); }

 private:
  friend class LoadedBundle;
  void Complete();

  std::weak_ptr<LoadedBundle*> bundle_;
  std::string name_;
  const Type* type_;
  long long startFrame_;
  bool done_ = false;
  Ref<Asset> asset_;
  std::string error_;
};

}  // namespace engine
