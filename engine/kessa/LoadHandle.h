#pragma once
// Base of the handles a package hands out for a load (asset, scene, raw file). A handle holds its
// bundle and the bundles that one needs until it is released (twice is harmless) or destroyed, or
// until its package unloads everything; only then can those bundles close. A routine can wait on it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/kessa/OpStatus.h"
#include "engine/routine/WaitObject.h"

namespace kessa {

class BundleTable;

class LoadHandle : public engine::WaitObject {
 public:
  ~LoadHandle() override;
  LoadHandle(const LoadHandle&) = delete;
  LoadHandle& operator=(const LoadHandle&) = delete;

  const std::string& location() const { return location_; }
  const std::string& packageName() const { return package_; }
  OpStatus status() const { return status_; }
  bool isDone() const { return status_ == OpStatus::Succeeded || status_ == OpStatus::Failed; }
  // Loading or loaded, not released, and its package has not unloaded everything since.
  bool isValid() const;
  float progress() const { return isDone() ? 1.0f : progress_; }
  // Empty unless the load failed.
  const std::string& error() const { return error_; }
  void Release();
  bool keepWaiting() override { return !isDone(); }

  // Used by the package while it loads.
  void Hold(const std::shared_ptr<BundleTable>& table, std::vector<std::string> keys);
  void SetProgress(float progress) { progress_ = progress; }
  void MarkLoading() { status_ = OpStatus::Processing; }
  void Finish();
  // Records the error and releases what the handle holds. The package logs it.
  void Fail(std::string error);
  bool released() const { return released_; }

 protected:
  LoadHandle(std::string package, std::string location);
  virtual void OnRelease() {}

 private:
  void Drop();

  std::string package_;
  std::string location_;
  OpStatus status_ = OpStatus::None;
  float progress_ = 0;
  std::string error_;
  bool released_ = false;
  std::weak_ptr<BundleTable> table_;
  uint64_t generation_ = 0;
  std::vector<std::string> held_;
};

}  // namespace kessa
