/*
 * Loads one asset from a bundle lazily: nothing runs by itself, the load happens inside the first
 * isDone, asset or keepWaiting call made in a later frame than the constructor's.
 */
#include "engine/bundle/BundleAssetRequest.h"

#include "engine/bundle/LoadedBundle.h"
#include "engine/player/Time.h"

namespace engine {

BundleAssetRequest::BundleAssetRequest(std::weak_ptr<LoadedBundle*> bundle, std::string name, const Type& type)
    : bundle_(std::move(bundle)), name_(std::move(name)), type_(&type), startFrame_(Time::frameCount()) {}

bool BundleAssetRequest::isDone() {
  if (!done_ && Time::frameCount() > startFrame_) Complete();
  return done_;
}

Ref<Asset> BundleAssetRequest::asset() {
  return isDone() ? asset_ : Ref<Asset>();
}

void BundleAssetRequest::Complete() {
  // Set before the load, so a failed one counts as done and is not tried again.
  done_ = true;
  std::shared_ptr<LoadedBundle*> bundle = bundle_.lock();
  if (!bundle || !*bundle) {
    error_ = "the bundle is gone";
    return;
  }
  asset_ = (*bundle)->LoadAsset(name_, *type_, &error_);
}

}  // namespace engine
