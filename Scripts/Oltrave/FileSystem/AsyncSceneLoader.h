#pragma once
// The wait object a stream returns for an asynchronous scene load: a routine waits on it while the
// load runs, and it reports how far the load is.
#include "engine/routine/WaitObject.h"

namespace Vantor {

class AsyncSceneLoader : public engine::WaitObject {
 public:
  bool keepWaiting() override { return !mLoadFinished; }
  virtual float PercentComplete() { return 0; }
  virtual void Update() {}

 protected:
  bool mLoadFinished = false;
};

}  // namespace Vantor
