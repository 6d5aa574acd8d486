/*
 * Finishes a bundle's unload later than it was asked for: in the first isDone call of a later
 * frame, in WaitForCompletion, or at the latest in the destructor. Holding content_ means the work
 * is still to do; releasing it marks the end and makes further calls do nothing.
 */
#include "engine/bundle/BundleUnloadOperation.h"

#include <vector>

#include "engine/bundle/BundleFile.h"
#include "engine/player/Time.h"

namespace engine {
namespace {
// Objects that outlive their bundle (an unload that keeps them) belong to the engine from then on.
std::vector<std::unique_ptr<Asset>>& KeptObjects() {
  static std::vector<std::unique_ptr<Asset>> kept;
  return kept;
}
}  // namespace

BundleUnloadOperation::BundleUnloadOperation(std::unique_ptr<LoadedBundle::Content> content,
                                             bool unloadAllLoadedObjects)
    : content_(std::move(content)), unloadAll_(unloadAllLoadedObjects), startFrame_(Time::frameCount()) {}

BundleUnloadOperation::~BundleUnloadOperation() { WaitForCompletion(); }

bool BundleUnloadOperation::isDone() {
  if (content_ && Time::frameCount() > startFrame_) WaitForCompletion();
  return content_ == nullptr;
}

void BundleUnloadOperation::WaitForCompletion() {
  if (!content_) return;
  Close(*content_, unloadAll_);
  content_.reset();
}

void BundleUnloadOperation::Close(LoadedBundle::Content& content, bool unloadAllLoadedObjects) {
  for (auto& [key, asset] : content.assets) {
    if (unloadAllLoadedObjects) {
      asset->Unload();
    } else {
      // Moving the owner out leaves an empty slot, so clear() below does not destroy the kept
      // object.
      KeptObjects().push_back(std::move(asset));
    }
  }
  content.assets.clear();
  if (content.file) content.file->Close();
}

}  // namespace engine
