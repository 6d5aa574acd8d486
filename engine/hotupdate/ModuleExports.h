#pragma once
// The export table of a hot-update code module: the one header a module includes to publish its types
// and their public static methods, and the layout the host reads back. Plain data and the standard
// library only, so a module never pulls the engine in through it.
#include <cstddef>
#include <cstdint>

namespace engine::hotupdate {

// A public static method: no target object, no arguments. What it throws reaches the invoker.
using StaticMethodFn = void (*)();

struct ExportedMethod {
  const char* name;
  StaticMethodFn function;
};

struct ExportedType {
  const char* fullName;  // "Tamrix_Start" or "Vantor.Tamrix_Start"
  const ExportedMethod* methods;
  uint32_t methodCount;
};

struct ExportTable {
  uint32_t magic;
  uint32_t version;
  const ExportedType* types;
  uint32_t typeCount;
};

inline constexpr uint32_t kExportTableMagic = 0x4D544856;  // "VHTM", little-endian
inline constexpr uint32_t kExportTableVersion = 1;

// The C function every module exports; it returns the module's table.
#define VANTOR_MODULE_EXPORT_FUNCTION vantor_module_exports
#define VANTOR_MODULE_STRINGIZE_(name) #name
#define VANTOR_MODULE_STRINGIZE(name) VANTOR_MODULE_STRINGIZE_(name)
inline constexpr char kExportTableSymbol[] = VANTOR_MODULE_STRINGIZE(VANTOR_MODULE_EXPORT_FUNCTION);
using ExportTableFn = const ExportTable* (*)();

template <size_t N>
constexpr ExportedType ExportType(const char* fullName, const ExportedMethod (&methods)[N]) {
  return ExportedType{fullName, methods, static_cast<uint32_t>(N)};
}

// A type that publishes no methods (it can still be looked up).
constexpr ExportedType ExportType(const char* fullName) { return ExportedType{fullName, nullptr, 0}; }

template <size_t N>
constexpr ExportTable MakeExportTable(const ExportedType (&types)[N]) {
  return ExportTable{kExportTableMagic, kExportTableVersion, types, static_cast<uint32_t>(N)};
}

}  // namespace engine::hotupdate

// Defines the module's exported table function from a constexpr array of ExportedType:
//
//   constexpr engine::hotupdate::ExportedMethod kStartMethods[] = {{"Run", &Vantor::Tamrix_Start::Run}};
//   constexpr engine::hotupdate::ExportedType kTypes[] = {
//       engine::hotupdate::ExportType("Vantor.Tamrix_Start", kStartMethods)};
//   VANTOR_MODULE_EXPORTS(kTypes)
//
// Use it once per module, at namespace scope outside any namespace. A static variable inside an
// inline function (a method defined in its class body, a template) becomes a process-wide unique
// symbol: every load of the module shares it, and the module stays mapped after it is released.
#define VANTOR_MODULE_EXPORTS(typesArray)                                                     \
  extern "C" __attribute__((visibility("default"))) const ::engine::hotupdate::ExportTable* \
  VANTOR_MODULE_EXPORT_FUNCTION() {                                                         \
    static constexpr ::engine::hotupdate::ExportTable table =                               \
        ::engine::hotupdate::MakeExportTable(typesArray);                                   \
    return &table;                                                                          \
  }
