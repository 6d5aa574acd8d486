#pragma once
// The generated part of a package, read from its "payload.json": sets of numbered items, each a
// bundle holding one binary asset or a raw file, of pseudo-random bytes around a mean size.
//   {"sets": [{"name": "ui_atlas", "count": 50, "meanBytes": 262144, "tags": ["ui"],
//              "kind": "bundle", "ext": "png"}]}
// gives the bundles "ui_atlas_000" ... "ui_atlas_049" with the assets "ui_atlas_000_png" ...; a
// "raw" set gives raw files located "<name>_<NNN>_<ext>" with the file extension ext.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demogen/SourceFolder.h"

namespace demogen {

class PayloadPlan {
 public:
  struct Set {
    std::string name;
    size_t count = 0;
    uint64_t meanBytes = 0;
    std::vector<std::string> tags;
    bool raw = false;
    std::string ext;
  };

  static constexpr size_t kMaxCount = 1000;
  static constexpr uint64_t kMaxMeanBytes = uint64_t{1} << 30;
  static constexpr uint64_t kMinItemBytes = 16;
  static constexpr std::string_view kFolder = "_generated";

  std::vector<Set> sets;

  // nullopt with the first fault in *error ("payload: <field> <problem>").
  static std::optional<PayloadPlan> Parse(std::string_view json, std::string* error);

  // Adds every item to the description and writes its bytes below folder; item sizes are the
  // mean times scale, spread over half to one and a half of it by a draw seeded from the name.
  bool Apply(std::string_view package, double scale, nlohmann::json& description,
             const SourceFolder& folder, std::string* error) const;

  static uint64_t ItemSize(std::string_view seedName, uint64_t meanBytes, double scale);
};

}  // namespace demogen
