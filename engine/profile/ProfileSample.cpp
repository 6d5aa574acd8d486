/*
 * Tracks open samples on a per-thread stack of shared pointers, so a sample must be popped on the
 * thread that pushed it, in nested order.
 */
#include "engine/profile/ProfileSample.h"

#include "engine/io/Log.h"

namespace engine {
namespace {
std::vector<std::shared_ptr<const ProfileSample>>& Stack() {
  thread_local std::vector<std::shared_ptr<const ProfileSample>> stack;
  return stack;
}
}  // namespace

std::shared_ptr<ProfileSample> ProfileSample::Create(std::string name) {
  return std::make_shared<ProfileSample>(Key{}, std::move(name));
}

// shared_from_this needs a shared owner, which Create provides.
void ProfileSample::Push() const { Stack().push_back(shared_from_this()); }

void ProfileSample::Pop() const {
  auto& stack = Stack();
  if (stack.empty() || stack.back().get() != this) {
    Log::Error("profile sample \"" + name_ + "\" popped but it is not the newest open sample");
    return;
  }
  // The stack may hold the last reference, so the sample must not be touched after this.
  stack.pop_back();
}

const std::vector<std::shared_ptr<const ProfileSample>>& ProfileSample::OpenSamples() { return Stack(); }

}  // namespace engine
