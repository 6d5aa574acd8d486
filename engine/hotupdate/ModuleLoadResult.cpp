/*
 * Builds the two answers of a load; Ok() looks at module_ alone, so Success must be given a
 * non-null module.
 */
#include "engine/hotupdate/ModuleLoadResult.h"

#include <utility>

namespace engine::hotupdate {

ModuleLoadResult ModuleLoadResult::Success(std::shared_ptr<CodeModule> module) {
  ModuleLoadResult result;
  result.module_ = std::move(module);
  return result;
}

ModuleLoadResult ModuleLoadResult::Failure(ModuleLoadError kind, std::string error) {
  ModuleLoadResult result;
  result.kind_ = kind;
  result.error_ = std::move(error);
  return result;
}

}  // namespace engine::hotupdate
