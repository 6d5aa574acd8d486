#pragma once
// The raw files of the code package: the logic module "Assembly-Logic" (signed, so the builder adds
// "Assembly-Logic_sig"), its symbols "Assembly-Logic_pdb" when given, the list
// "PatchedAOTAssemblyList" of ahead-of-time assemblies and, under each listed name without ".dll",
// that assembly's supplementary metadata image.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demogen/SourceFolder.h"

namespace demogen {

class CodePackage {
 public:
  static constexpr std::string_view kModuleLocation = "Assembly-Logic";
  static constexpr std::string_view kSymbolsSuffix = "_pdb";
  static constexpr std::string_view kAssemblyListLocation = "PatchedAOTAssemblyList";
  static constexpr size_t kMetadataPayloadBytes = 4096;

  // The ahead-of-time assemblies whose metadata the package carries, as the list names them.
  static const std::vector<std::string>& AotAssemblies();
  // The list's text: each name followed by "\r\n".
  static std::string AssemblyListText();
  // The name of an assembly's raw file: the listed name without ".dll".
  static std::string MetadataLocation(std::string_view listedName);
  // The metadata image of a listed assembly: a small payload drawn from its name.
  static std::vector<uint8_t> MetadataImageOf(std::string_view listedName);

  // Adds the raw files to the description and writes their sources below folder.
  static bool Add(const std::vector<uint8_t>& module,
                  const std::optional<std::vector<uint8_t>>& symbols, nlohmann::json& description,
                  const SourceFolder& folder, std::string* error);
};

}  // namespace demogen
