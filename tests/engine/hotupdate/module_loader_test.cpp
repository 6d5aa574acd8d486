/*
 * Checks the loading of hot-update modules from bytes in memory: looking up types and methods,
 * invoking them, keeping modules apart, and refusing bad ones without leaving anything behind. A
 * test loads the sample, finds a type by its full name and a method on it, and invokes that; what
 * the module did is seen through the log lines it writes. Captures are made just before the calls
 * they watch, so that they hold nothing else. Mappings and open descriptors are read from /proc,
 * which ties these tests to Linux.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "engine/hotupdate/CodeModule.h"
#include "engine/hotupdate/ModuleLoader.h"
#include "tests/engine/hotupdate/TestModules.h"

namespace engine::hotupdate {
namespace {

using hotupdate_test::CountMapLines;
using hotupdate_test::LogCapture;
using hotupdate_test::ReadModule;
using hotupdate_test::SampleBytes;

// A failed load is recorded but not fatal, and the result is then a null pointer, so callers
// assert on it before use.
std::shared_ptr<CodeModule> LoadSample(std::span<const uint8_t> symbols = {}) {
  ModuleLoadResult result = ModuleLoader::LoadUnverified(SampleBytes(), symbols);
  EXPECT_TRUE(result.Ok()) << result.Error();
  return result.Module();
}

// The assertions leave only this helper, not the calling test, which goes on and then fails on its
// missing log line.
void Invoke(const CodeModule& module, std::string_view type, std::string_view method) {
  std::optional<ModuleType> found = module.FindType(type);
  ASSERT_TRUE(found) << type;
  std::optional<StaticMethod> call = found->FindMethod(method);
  ASSERT_TRUE(call) << method;
  call->Invoke();
}

// Listing the directory opens a descriptor that is counted too. It is in each count alike, so
// compare two counts and do not rely on a single number.
size_t OpenDescriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                       std::filesystem::directory_iterator{});
}

TEST(ModuleLoader, FindsTypesUnderPlainAndNamespacedNames) {
  auto module = LoadSample();
  ASSERT_TRUE(module);
  EXPECT_EQ(module->TypeNames(),
            (std::vector<std::string>{"Tamrix_Start", "Vantor.Tamrix_Counter", "Vantor.Tamrix_Empty"}));
  EXPECT_EQ(module->FindType("Tamrix_Start")->FullName(), "Tamrix_Start");
  EXPECT_EQ(module->FindType("Vantor.Tamrix_Counter")->FullName(), "Vantor.Tamrix_Counter");
  EXPECT_FALSE(module->FindType("Tamrix_Counter"));  // full names only
  // A type without a namespace is not found under one either.
  EXPECT_FALSE(module->FindType("Vantor.Tamrix_Start"));
  EXPECT_FALSE(module->FindType(""));
}

TEST(ModuleLoader, FindsPublicStaticMethodsByExactName) {
  auto module = LoadSample();
  ASSERT_TRUE(module);
  std::optional<ModuleType> start = module->FindType("Tamrix_Start");
  ASSERT_TRUE(start);
  // The order is part of the check, and it is not alphabetical.
  EXPECT_EQ(start->MethodNames(), (std::vector<std::string>{"Run", "Fail"}));
  EXPECT_EQ(start->FindMethod("Run")->Name(), "Run");
  EXPECT_FALSE(start->FindMethod("run"));
  EXPECT_FALSE(start->FindMethod("Count"));  // another type's method
  std::optional<ModuleType> empty = module->FindType("Vantor.Tamrix_Empty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->MethodNames().empty());
  EXPECT_FALSE(empty->FindMethod("Run"));
}

TEST(ModuleLoader, InvokedMethodCallsTheEngineTheHostLoaded) {
  auto module = LoadSample();
  ASSERT_TRUE(module);
  LogCapture log;
  Invoke(*module, "Tamrix_Start", "Run");
  Invoke(*module, "Vantor.Tamrix_Counter", "Count");
  Invoke(*module, "Vantor.Tamrix_Counter", "Count");
  // The module's lines arrive at a sink added by this program, so both use the same engine log and
  // not a copy each. The counter also keeps its value from one call to the next.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"INFO sample module: Run",
                                                   "INFO sample module: count 1",
                                                   "INFO sample module: count 2"}));
}

TEST(ModuleLoader, ExceptionOfTheInvokedMethodReachesTheCaller) {
  auto module = LoadSample();
  ASSERT_TRUE(module);
  std::optional<StaticMethod> fail = module->FindType("Tamrix_Start")->FindMethod("Fail");
  ASSERT_TRUE(fail);
  // The handler catches by type, so the exception's type must be recognised as the same on both
  // sides of the module boundary.
  try {
    fail->Invoke();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "sample module failure");
  }
}

// Each load is a module of its own, with its own state, even when the descriptor number of an
// earlier memory file comes round again.
TEST(ModuleLoader, TwoLoadsAreTwoIndependentModules) {
  auto first = LoadSample();
  auto second = LoadSample();
  ASSERT_TRUE(first && second);
  // The names must differ, or the two could not be told apart in the memory map.
  EXPECT_NE(first->ImageName(), second->ImageName());
  LogCapture log;
  Invoke(*first, "Vantor.Tamrix_Counter", "Count");
  Invoke(*first, "Vantor.Tamrix_Counter", "Count");
  Invoke(*second, "Vantor.Tamrix_Counter", "Count");
  // The second module starts at 1 although the first already stands at 2: their static data is
  // separate.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"INFO sample module: count 1",
                                                   "INFO sample module: count 2",
                                                   "INFO sample module: count 1"}));
}

TEST(ModuleLoader, CodeIsMappedFromMemoryNotFromAFile) {
  // Counted before the load, so that a descriptor left open by it shows as a difference.
  const size_t descriptors = OpenDescriptors();
  auto module = LoadSample();
  ASSERT_TRUE(module);
  EXPECT_EQ(OpenDescriptors(), descriptors);  // the memory file is closed after loading
  // Linux lists a memory file with this prefix and suffix; the mapping lasts after the descriptor
  // is closed.
  EXPECT_GE(CountMapLines("/memfd:" + module->ImageName() + " (deleted)"), 1u);
  EXPECT_EQ(CountMapLines(HOTUPDATE_SAMPLE_MODULE), 0u);
  EXPECT_EQ(CountMapLines("/proc/self/fd/"), 0u);
}

TEST(ModuleLoader, MethodHandleKeepsItsModuleLoaded) {
  // Declared outside the block so that it outlives the module pointer, which is released at the
  // closing brace.
  std::optional<StaticMethod> count;
  {
    auto module = LoadSample();
    ASSERT_TRUE(module);
    count = module->FindType("Vantor.Tamrix_Counter")->FindMethod("Count");
  }
  ASSERT_TRUE(count);
  LogCapture log;
  // If the handle did not hold the module, its code could be unmapped by now and the call would
  // jump into nothing.
  count->Invoke();
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"INFO sample module: count 1"});
}

TEST(ModuleLoader, KeepsDebugSymbolBytesWithTheModule) {
  // Only the start looks like an ELF file. The load still succeeds and the bytes come back
  // unchanged, so they are stored and not checked.
  const std::vector<uint8_t> symbols = {0x7f, 'E', 'L', 'F', 0, 1, 2, 3};
  auto withSymbols = LoadSample(symbols);
  ASSERT_TRUE(withSymbols);
  EXPECT_TRUE(withSymbols->HasSymbols());
  EXPECT_EQ(withSymbols->SymbolBytes(), symbols);
  auto without = LoadSample();
  ASSERT_TRUE(without);
  EXPECT_FALSE(without->HasSymbols());
  EXPECT_TRUE(without->FindType("Tamrix_Start"));
}

TEST(ModuleLoader, SuccessLogsNothing) {
  LogCapture log;
  ASSERT_TRUE(LoadSample());
  EXPECT_TRUE(log.Lines().empty());
}

// One input the loader must refuse, with the kind and text of the error. Partial is for messages
// that end in the system loader's own words, which differ between systems.
struct BadModule {
  const char* name;
  std::vector<uint8_t> bytes;
  ModuleLoadError kind;
  std::string error;  // the whole text, or its start when partial
  bool partial = false;
};

// A size beyond the end gives the whole input instead of reading past it.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t size) {
  return {bytes.begin(), bytes.begin() + std::min(size, bytes.size())};
}

// Covers the stages of a load in turn: the image check, the system's loader and the module's
// export table. Three bytes cannot hold the 4-byte ELF magic, while 64 bytes are a complete header
// whose program headers are missing, so the two prefixes get different texts.
std::vector<BadModule> BadModules() {
  const std::vector<uint8_t> sample = SampleBytes();
  const std::string text = "this is not a module";
  return {
      {"empty", {}, ModuleLoadError::EmptyImage, "module image is empty"},
      {"text", {text.begin(), text.end()}, ModuleLoadError::BadImage,
       "module image is not an ELF shared object"},
      {"three magic bytes", Prefix(sample, 3), ModuleLoadError::BadImage,
       "module image is not an ELF shared object"},
      {"header only", Prefix(sample, 64), ModuleLoadError::BadImage, "module image is truncated"},
      {"half", Prefix(sample, sample.size() / 2), ModuleLoadError::BadImage,
       "module image is truncated"},
      {"last byte missing", Prefix(sample, sample.size() - 1), ModuleLoadError::BadImage,
       "module image is truncated"},
      {"program instead of library", ReadModule("/proc/self/exe"), ModuleLoadError::LoadFailed,
       "module could not be loaded: ", true},
      {"no export table", ReadModule(HOTUPDATE_BARE_MODULE), ModuleLoadError::NoExportTable,
       "module has no export table (no function vantor_module_exports)"},
      {"table of a later version", ReadModule(HOTUPDATE_FUTURE_MODULE),
       ModuleLoadError::BadExportTable, "module export table version 2 is not supported (expected 1)"},
      {"method without function", ReadModule(HOTUPDATE_BROKEN_MODULE),
       ModuleLoadError::BadExportTable,
       "module export table has a method of Vantor.Broken without a name or function"},
      {"unresolved symbol", ReadModule(HOTUPDATE_UNRESOLVED_MODULE), ModuleLoadError::LoadFailed,
       "module could not be loaded: ", true},
  };
}

TEST(ModuleLoader, BadModulesAnswerAnErrorLoggedOnce) {
  for (const BadModule& bad : BadModules()) {
    SCOPED_TRACE(bad.name);
    LogCapture log;
    ModuleLoadResult result = ModuleLoader::LoadUnverified(bad.bytes);
    EXPECT_FALSE(result.Ok());
    EXPECT_FALSE(result.Module());
    EXPECT_EQ(result.Kind(), bad.kind);
    if (bad.partial) {
      // Searching backwards from position 0 can match only at the start, which makes this a test
      // for a prefix.
      EXPECT_EQ(result.Error().rfind(bad.error, 0), 0u) << result.Error();
    } else {
      EXPECT_EQ(result.Error(), bad.error);
    }
    // Comparing the whole list also proves that a refusal is logged just once, with the same text
    // the result carries.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"ERROR hot-update module load failed: " +
                                                    result.Error()});
  }
}

TEST(ModuleLoader, UnresolvedSymbolIsNamedInTheError) {
  ModuleLoadResult result = ModuleLoader::LoadUnverified(ReadModule(HOTUPDATE_UNRESOLVED_MODULE));
  // The rest of the text is the system loader's, but the name of the missing symbol has to be in
  // it, or the message would not help to find the cause.
  EXPECT_NE(result.Error().find("hotupdate_fixture_missing"), std::string::npos) << result.Error();
}

TEST(ModuleLoader, RefusedModulesLeaveNothingMapped) {
  // The comparison is with the state before, not with zero, so modules that are still mapped for
  // another reason do not disturb it.
  const size_t before = CountMapLines("/memfd:hotupdate-module-");
  const size_t descriptors = OpenDescriptors();
  // The results are dropped at once, so whatever is still mapped or open afterwards was left by a
  // refused load.
  for (const BadModule& bad : BadModules()) ModuleLoader::LoadUnverified(bad.bytes);
  EXPECT_EQ(CountMapLines("/memfd:hotupdate-module-"), before);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
}  // namespace engine::hotupdate
