/*
 * Turns a loaded library into a module whose exported types can be found by name. The library's
 * export function is called once and the table it returns is checked in full; only then is the
 * module built and its index filled, so a bad table gives a failure result and no module. The
 * index points into that table instead of copying it, which is why the module keeps the library
 * for its whole life.
 */
#include "engine/hotupdate/CodeModule.h"

#include <fmt/format.h>

#include <set>
#include <utility>

#include "engine/hotupdate/MemoryLibrary.h"

namespace engine::hotupdate {
namespace {

constexpr char kMalformed[] = "module export table is malformed";

// The null test has to come first, because the second test reads through the pointer.
bool Named(const char* name) { return name != nullptr && name[0] != '\0'; }

std::string CheckMethods(const ExportedType& type) {
  if (type.methodCount > 0 && type.methods == nullptr) return kMalformed;
  // Views compare by text, so two separate pointers to the same spelling still count as a
  // duplicate.
  std::set<std::string_view> seen;
  for (uint32_t i = 0; i < type.methodCount; ++i) {
    const ExportedMethod& method = type.methods[i];
    if (!Named(method.name) || method.function == nullptr) {
      return fmt::format("module export table has a method of {} without a name or function",
                         type.fullName);
    }
    if (!seen.insert(method.name).second) {
      return fmt::format("module export table lists the method {}.{} twice", type.fullName,
                         method.name);
    }
  }
  return "";
}

std::string CheckTable(const ExportTable* table) {
  if (table == nullptr || table->magic != kExportTableMagic) return kMalformed;
  // Checked before the type fields are touched, so those are read only from a table of the
  // expected version.
  if (table->version != kExportTableVersion) {
    return fmt::format("module export table version {} is not supported (expected {})",
                       table->version, kExportTableVersion);
  }
  if (table->typeCount > 0 && table->types == nullptr) return kMalformed;
  std::set<std::string_view> seen;
  for (uint32_t i = 0; i < table->typeCount; ++i) {
    const ExportedType& type = table->types[i];
    if (!Named(type.fullName)) return "module export table has a type without a name";
    // FromLibrary fills its index with emplace, which would silently drop a second entry of the
    // same name, so duplicates must be refused here.
    if (!seen.insert(type.fullName).second) {
      return fmt::format("module export table lists the type {} twice", type.fullName);
    }
    if (auto problem = CheckMethods(type); !problem.empty()) return problem;
  }
  return "";
}

// The table, or null with the reason in error; the module's function may not throw past here.
const ExportTable* ReadTable(const MemoryLibrary& library, ModuleLoadError& kind, std::string& error) {
  auto function = reinterpret_cast<ExportTableFn>(library.Symbol(kExportTableSymbol));
  if (function == nullptr) {
    kind = ModuleLoadError::NoExportTable;
    error = fmt::format("module has no export table (no function {})", kExportTableSymbol);
    return nullptr;
  }
  // Set before the call so that a throw and a failed check report the same kind; callers look at
  // it only when the result is null.
  kind = ModuleLoadError::BadExportTable;
  const ExportTable* table = nullptr;
  try {
    table = function();
  } catch (...) {
    error = "module export table function threw an exception";
    return nullptr;
  }
  error = CheckTable(table);
  return error.empty() ? table : nullptr;
}

}  // namespace

ModuleLoadResult CodeModule::FromLibrary(std::unique_ptr<MemoryLibrary> library,
                                         std::vector<uint8_t> symbolBytes) {
  ModuleLoadError kind = ModuleLoadError::None;
  std::string error;
  const ExportTable* table = ReadTable(*library, kind, error);
  if (table == nullptr) return ModuleLoadResult::Failure(kind, std::move(error));
  // The constructor is private, so make_shared cannot reach it. FindType needs a shared owner to
  // exist, as it calls shared_from_this.
  std::shared_ptr<CodeModule> module(new CodeModule(std::move(library), std::move(symbolBytes)));
  for (uint32_t i = 0; i < table->typeCount; ++i) {
    module->types_.emplace(table->types[i].fullName, &table->types[i]);
  }
  return ModuleLoadResult::Success(std::move(module));
}

CodeModule::CodeModule(std::unique_ptr<MemoryLibrary> library, std::vector<uint8_t> symbolBytes)
    : library_(std::move(library)), symbolBytes_(std::move(symbolBytes)) {}

// Defined here because the header only forward-declares MemoryLibrary, and deleting library_ needs
// the full type.
CodeModule::~CodeModule() = default;

std::optional<ModuleType> CodeModule::FindType(std::string_view fullName) const {
  auto found = types_.find(fullName);
  if (found == types_.end()) return std::nullopt;
  // The handle receives a share of the module, which keeps the table entry it refers to loaded.
  return ModuleType(shared_from_this(), *found->second);
}

std::vector<std::string> CodeModule::TypeNames() const {
  std::vector<std::string> names;
  for (const auto& [name, type] : types_) names.push_back(name);
  return names;
}

const std::string& CodeModule::ImageName() const { return library_->ImageName(); }

}  // namespace engine::hotupdate
