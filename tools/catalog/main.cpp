// vantor-catalog: builds a bundle catalog with its bundles for the content server and the shipped
// folder.
//   vantor-catalog build --description <file> --bundles <folder> --out <folder> [--shipped <folder>]
//                        [--key <file holding the catalog cipher's key>]
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/Files.h"
#include "tools/catalog/CatalogBuilder.h"
#include "tools/HelpOption.h"

namespace {

// Tells a wrong command line apart from a build that failed, which exits with 1.
constexpr int kUsageError = 2;

constexpr char kUsage[] =
    "usage: vantor-catalog build --description <file> --bundles <folder> --out <folder>\n"
    "                            [--shipped <folder>] [--key <key file>]\n"
    "       vantor-catalog --help\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kUsageError;
}

int Failure(const std::string& error) {
  std::fprintf(stderr, "vantor-catalog: %s\n", error.c_str());
  return 1;
}

// Reads name and value pairs after the program name and the command. An unknown name or a name
// without a value gives nullopt, which main answers with the usage text; a repeated option keeps
// its last value.
std::optional<std::map<std::string, std::string>> ReadOptions(int argc, char** argv) {
  static const std::string_view kKnown[] = {"--description", "--bundles", "--out", "--shipped", "--key"};
  std::map<std::string, std::string> options;
  for (int i = 2; i < argc; i += 2) {
    const std::string name = argv[i];
    if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown) || i + 1 >= argc) return std::nullopt;
    options[name] = argv[i + 1];
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2 || std::string_view(argv[1]) != "build") return Usage();
  auto options = ReadOptions(argc, argv);
  if (!options || !options->count("--description") || !options->count("--bundles") || !options->count("--out"))
    return Usage();
  auto json = engine::files::ReadText((*options)["--description"]);
  if (!json) return Failure("cannot read the description " + (*options)["--description"]);
  std::string error;
  auto description = catalog::CatalogDescription::Parse(*json, &error);
  if (!description) return Failure(error);
  for (const std::string& warning : description->warnings) std::fprintf(stderr, "vantor-catalog: warning: %s\n", warning.c_str());
  catalog::BuildOptions build;
  build.bundleFolder = (*options)["--bundles"];
  build.outputFolder = (*options)["--out"];
  build.shippedFolder = (*options)["--shipped"];
  if (options->count("--key")) {
    auto key = engine::files::ReadText((*options)["--key"]);
    if (!key) return Failure("cannot read the key file " + (*options)["--key"]);
    while (!key->empty() && (key->back() == '\n' || key->back() == '\r')) key->pop_back();
    if (key->empty()) return Failure("the key file is empty");
    build.key = *key;
  }
  auto result = catalog::CatalogBuilder::Build(*description, build, &error);
  if (!result) return Failure(error);
  std::printf("catalog %s: %zu bundles, %llu bytes\n", result->catalogMd5.c_str(), result->rows.size(),
              static_cast<unsigned long long>(result->catalogBytes));
  return 0;
}
