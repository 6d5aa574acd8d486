#pragma once
// What a module load answers: the loaded module, or why there is none (a kind to branch on and a
// text that says what was wrong with the bytes).
#include <memory>
#include <string>

namespace engine::hotupdate {

class CodeModule;

enum class ModuleLoadError {
  None,
  EmptyImage,            // no bytes
  BadImage,              // not a shared object for this machine, truncated or malformed
  LoadFailed,            // the dynamic loader refused it (an unresolved symbol, for example)
  NoExportTable,         // a shared object without the module export function
  BadExportTable,        // a table of another version, or one with unnamed entries
  SignatureCheckFailed,  // a missing or bad signature, or an unreadable trusted key
};

class ModuleLoadResult {
 public:
  static ModuleLoadResult Success(std::shared_ptr<CodeModule> module);
  static ModuleLoadResult Failure(ModuleLoadError kind, std::string error);

  bool Ok() const { return module_ != nullptr; }
  explicit operator bool() const { return Ok(); }

  const std::shared_ptr<CodeModule>& Module() const { return module_; }
  ModuleLoadError Kind() const { return kind_; }
  const std::string& Error() const { return error_; }  // empty on success

 private:
  std::shared_ptr<CodeModule> module_;
  ModuleLoadError kind_ = ModuleLoadError::None;
  std::string error_;
};

}  // namespace engine::hotupdate
