#pragma once
// Holds one named sample of the performance sampler so the logic module can push and pop it around
// a code region, by hand or as a scope. A marker made without a name holds no sample and does nothing.
#include <memory>
#include <string>

#include "engine/profile/ProfileSample.h"

namespace Pelmo::Framework::Util {

class QV_ProfilerMarker {
 public:
  // Pushes the sample when made and pops it when the scope ends (or at Dispose, once).
  class AutoScope {
   public:
    explicit AutoScope(std::shared_ptr<engine::ProfileSample> markerPtr) : _sample(std::move(markerPtr)) {
      if (_sample) _sample->Push();
    }
    ~AutoScope() { Dispose(); }
    AutoScope(const AutoScope&) = delete;
    AutoScope& operator=(const AutoScope&) = delete;

    void Dispose() {
      if (!_sample) return;
      _sample->Pop();
      _sample.reset();
    }

   private:
    std::shared_ptr<engine::ProfileSample> _sample;
  };

  QV_ProfilerMarker() = default;
  explicit QV_ProfilerMarker(std::string name) : _profiler(engine::ProfileSample::Create(std::move(name))) {}

  void Begin() const {
    if (_profiler) _profiler->Push();
  }
  void End() const {
    if (_profiler) _profiler->Pop();
  }
  AutoScope Auto() const { return AutoScope(_profiler); }

  bool HasSample() const { return _profiler != nullptr; }

 private:
  std::shared_ptr<engine::ProfileSample> _profiler;
};

}  // namespace Pelmo::Framework::Util
