/*
 * Calls an exported function through its table entry and counts the calls in one process-wide
 * counter.
 */
#include "engine/hotupdate/StaticMethod.h"

#include <utility>

namespace engine::hotupdate {

StaticMethod::StaticMethod(std::shared_ptr<const CodeModule> module, const ExportedMethod& entry)
    : module_(std::move(module)), entry_(&entry) {}

namespace {
uint64_t gInvocations = 0;
}  // namespace

uint64_t StaticMethod::InvocationCount() { return gInvocations; }

void StaticMethod::Invoke() const {
  // Counted before the call, so a method that throws counts too.
  ++gInvocations;
  entry_->function();
}

}  // namespace engine::hotupdate
