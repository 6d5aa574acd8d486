#pragma once
// An asynchronous unload of a bundle: it completes in the first frame after it began, or at once
// when someone forces it with WaitForCompletion. A routine can wait on it. Dropping the last holder
// of an unfinished operation completes it, so no bundle stays open by being forgotten.
#include <memory>

#include "engine/bundle/LoadedBundle.h"
#include "engine/routine/WaitObject.h"

namespace engine {

class BundleUnloadOperation final : public WaitObject {
 public:
  BundleUnloadOperation(std::unique_ptr<LoadedBundle::Content> content, bool unloadAllLoadedObjects);
  ~BundleUnloadOperation() override;
  BundleUnloadOperation(const BundleUnloadOperation&) = delete;
  BundleUnloadOperation& operator=(const BundleUnloadOperation&) = delete;

  // Completes the unload when its frame has come; true once it has completed.
  bool isDone();
  // Completes the unload now.
  void WaitForCompletion();
  bool keepWaiting() override { return !isDone(); }

  // Closes a bundle's content, killing (or keeping) the objects loaded from it.
  static void Close(LoadedBundle::Content& content, bool unloadAllLoadedObjects);

 private:
  std::unique_ptr<LoadedBundle::Content> content_;
  bool unloadAll_;
  long long startFrame_;
};

}  // namespace engine
