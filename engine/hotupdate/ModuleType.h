#pragma once
// A type exported by a loaded module, found by its full name; its public static methods are found
// by name. The handle keeps its module loaded.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hotupdate/ModuleExports.h"
#include "engine/hotupdate/StaticMethod.h"

namespace engine::hotupdate {

class CodeModule;

class ModuleType {
 public:
  ModuleType(std::shared_ptr<const CodeModule> module, const ExportedType& entry);

  std::string_view FullName() const { return entry_->fullName; }

  // None when the type has no public static method of that name (names match exactly).
  std::optional<StaticMethod> FindMethod(std::string_view name) const;
  std::vector<std::string> MethodNames() const;

 private:
  std::shared_ptr<const CodeModule> module_;
  const ExportedType* entry_;
};

}  // namespace engine::hotupdate
