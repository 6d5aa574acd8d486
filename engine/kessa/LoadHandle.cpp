/*
 * Tracks the state of one load and the bundle keys it holds. Hold records keys without counting a
 * holder itself; Release, Fail and destruction give them back through Drop.
 */
#include "engine/kessa/LoadHandle.h"

#include "engine/kessa/BundleTable.h"

namespace kessa {

LoadHandle::LoadHandle(std::string package, std::string location)
    : package_(std::move(package)), location_(std::move(location)) {}

LoadHandle::~LoadHandle() { Drop(); }

bool LoadHandle::isValid() const {
  if (released_ || status_ == OpStatus::Failed || status_ == OpStatus::None) return false;
  if (held_.empty()) return status_ == OpStatus::Processing;
  auto table = table_.lock();
  return table && table->generation() == generation_;
}

void LoadHandle::Release() {
  if (released_) return;
  released_ = true;
  // Runs before Drop, while the bundles are still held.
  OnRelease();
  Drop();
}

void LoadHandle::Hold(const std::shared_ptr<BundleTable>& table, std::vector<std::string> keys) {
  table_ = table;
  generation_ = table->generation();
  held_ = std::move(keys);
}

void LoadHandle::Finish() {
  progress_ = 1;
  status_ = OpStatus::Succeeded;
}

void LoadHandle::Fail(std::string error) {
  Drop();
  error_ = std::move(error);
  status_ = OpStatus::Failed;
}

void LoadHandle::Drop() {
  auto table = table_.lock();
  // After FreeAll the generation differs, and old keys must not lower the counts of bundles opened
  // since.
  if (table && table->generation() == generation_) {
    for (const std::string& key : held_) table->Release(key);
  }
  // With the keys gone, a second Drop, such as the destructor's after Fail, releases nothing.
  held_.clear();
  table_.reset();
}

}  // namespace kessa
