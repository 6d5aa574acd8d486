#pragma once
// A loaded hot-update code module: its library, its export table indexed by full type name, and
// the debug-symbol bytes that came with it (kept in memory beside the code). Made by ModuleLoader;
// type and method handles share it, so it stays loaded while any of them is held.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hotupdate/ModuleExports.h"
#include "engine/hotupdate/ModuleLoadResult.h"
#include "engine/hotupdate/ModuleType.h"

namespace engine::hotupdate {

class MemoryLibrary;

class CodeModule : public std::enable_shared_from_this<CodeModule> {
 public:
  // Reads and checks the library's export table. Does not log: the failure text says what is wrong.
  static ModuleLoadResult FromLibrary(std::unique_ptr<MemoryLibrary> library,
                                      std::vector<uint8_t> symbolBytes);

  ~CodeModule();
  CodeModule(const CodeModule&) = delete;
  CodeModule& operator=(const CodeModule&) = delete;

  // None when the module exports no type of that full name (names match exactly).
  std::optional<ModuleType> FindType(std::string_view fullName) const;
  std::vector<std::string> TypeNames() const;

  bool HasSymbols() const { return !symbolBytes_.empty(); }
  const std::vector<uint8_t>& SymbolBytes() const { return symbolBytes_; }

  // The name of the memory file the code is mapped from ("memfd:<name>" in the process's maps).
  const std::string& ImageName() const;

 private:
  CodeModule(std::unique_ptr<MemoryLibrary> library, std::vector<uint8_t> symbolBytes);

  std::unique_ptr<MemoryLibrary> library_;
  std::vector<uint8_t> symbolBytes_;
  std::map<std::string, const ExportedType*, std::less<>> types_;
};

}  // namespace engine::hotupdate
