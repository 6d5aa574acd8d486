#include "engine/hotupdate/StaticMethod.h"

#include <utility>

namespace engine::hotupdate {

StaticMethod::StaticMethod(std::shared_ptr<const CodeModule> module, const ExportedMethod& entry)
    : module_(std::move(module)), entry_(&entry) {}

void StaticMethod::Invoke() const { entry_->function(); }

}  // namespace engine::hotupdate
