/*
 * Looks up methods in the export entry of a module by scanning its array; a type without methods
 * has a count of 0, so its null array is not read.
 */
#include "engine/hotupdate/ModuleType.h"

#include <utility>

namespace engine::hotupdate {

// entry_ points at the caller's entry without copying it; module_ is held so that the table stays
// mapped.
ModuleType::ModuleType(std::shared_ptr<const CodeModule> module, const ExportedType& entry)
    : module_(std::move(module)), entry_(&entry) {}

std::optional<StaticMethod> ModuleType::FindMethod(std::string_view name) const {
  for (uint32_t i = 0; i < entry_->methodCount; ++i) {
    const ExportedMethod& method = entry_->methods[i];
    // The first match wins if a name occurs twice.
    if (name == method.name) return StaticMethod(module_, method);
  }
  return std::nullopt;
}

std::vector<std::string> ModuleType::MethodNames() const {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < entry_->methodCount; ++i) names.emplace_back(entry_->methods[i].name);
  return names;
}

}  // namespace engine::hotupdate
