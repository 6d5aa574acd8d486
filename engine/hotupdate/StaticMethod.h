#pragma once
// A public static method of a loaded module's type, found by name. The handle keeps its module
// loaded, so it can be invoked for as long as it is held.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/hotupdate/ModuleExports.h"

namespace engine::hotupdate {

class CodeModule;

class StaticMethod {
 public:
  StaticMethod(std::shared_ptr<const CodeModule> module, const ExportedMethod& entry);

  std::string_view Name() const { return entry_->name; }

  // Calls the method with no target object and no arguments; what it throws reaches the caller.
  void Invoke() const;

  // How many invocations the process has made (the player tells by it that the entry has run).
  static uint64_t InvocationCount();

 private:
  std::shared_ptr<const CodeModule> module_;
  const ExportedMethod* entry_;
};

}  // namespace engine::hotupdate
