#pragma once
// The catalog builder's input: a small JSON description of one catalog (channel, local version,
// optional hot-fix name, and per bundle its catalog file name, source file, category, protection
// kind and parameter, dependencies, release dependencies and whether it ships with the
// application). Parsing checks the shape, every name (lower case, with an extension) and every
// dependency before anything is read, and notes self-dependencies and cycles as warnings.
//   {"channel": "debug", "localVersion": "1.0.0", "hotfix": "hf", "prefix": "",
//    "bundles": [{"fileName": "ui/main.assetbundle", "source": "main.bin", "fileType": "UI",
//                 "protection": "xor", "parameter": 90, "dependencies": ["common.assetbundle"],
//                 "releaseDependencies": [], "shipped": true}]}
// "fileType" is a category name, its number, or "auto" (by path, after "prefix"); "protection" is
// "null", "offset", "xor" or "des"; "source" defaults to the file name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

class CatalogDescription {
 public:
  enum class Protection { Null = 0, Offset = 1, Des = 2, Xor = 3 };
  struct Bundle {
    std::string fileName;
    std::string source;
    int fileType = 0;
    Protection protection = Protection::Null;
    int parameter = 0;
    std::vector<std::string> dependencies;
    std::vector<std::string> releaseDependencies;
    bool shipped = false;
  };

  std::string channel;
  std::string localVersion;
  std::optional<std::string> hotfix;
  std::string prefix;
  std::vector<Bundle> bundles;
  // What Parse found doubtful but buildable: a bundle depending on itself, dependency cycles.
  std::vector<std::string> warnings;

  // nullopt with the first fault in *error ("description: <field> <problem>").
  static std::optional<CatalogDescription> Parse(std::string_view json, std::string* error = nullptr);
  // The position of the bundle of that file name, or -1.
  int IndexOf(const std::string& fileName) const;
};

}  // namespace catalog
