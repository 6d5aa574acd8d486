// vantor-demogen: builds the demo content (the four packages, served and shipped, with the sources
// they are built from) for a logic module.
//   vantor-demogen --out <folder> --module <shared object> [--symbols <file>] [--scale <factor>]
//                  [--demo <demo folder>]
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/demogen/DemoGenerator.h"
#include "tools/HelpOption.h"

namespace {

// Exit status for a bad command line, kept apart from the 1 that main returns when generation
// itself fails.
constexpr int kUsageError = 2;

constexpr char kUsage[] =
    "usage: vantor-demogen --out <folder> --module <shared object> [--symbols <file>]\n"
    "                      [--scale <factor, default 1.0>] [--demo <demo folder>]\n"
    "       vantor-demogen --help\n"
    "Builds the demo's four packages from the demo folder (default: the source tree's demo/) and the\n"
    "logic module into --out:\n"
    "  server/   the content server's folder: \"CheckNetConnection.txt\", the packages under\n"
    "            \"<channel>/android/<local version>/\", the default package's version file again\n"
    "            under \"<channel>/<local version>/\", the catalog content set under asset/\n"
    "  shipped/  the application's shipped folder (the player's --streaming)\n"
    "  sources/  each package's full sources with its complete description.json: edit one and\n"
    "            rebuild that package with vantor-pack (the code package signs with\n"
    "            demo/keys/demo-private-key.pem)\n"
    "server/, shipped/ and sources/ are replaced whole; nothing else of --out is touched.\n";

// Prints to stderr and hands back the status, so main can leave with a single return.
int Usage() {
  std::fputs(kUsage, stderr);
  return kUsageError;
}

// "--name value" pairs; nullopt on a stray word, an unknown option or a missing value.
std::optional<std::map<std::string, std::string>> ReadOptions(int argc, char** argv) {
  static const std::string_view kKnown[] = {"--out", "--module", "--symbols", "--scale", "--demo"};
  std::map<std::string, std::string> options;
  // The step of two pairs each name with the word after it. With "--out a --module", argc is 4 and
  // the name at i = 3 has nothing after it, so i + 1 >= argc refuses the line.
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown) || i + 1 >= argc)
      return std::nullopt;
    // A name given twice keeps its last value.
    options[name] = argv[i + 1];
  }
  return options;
}

// from_chars ignores the locale and stops at the first character that is no part of the number.
// The end check turns that into a refusal: "1.5x" stops at the x, while an empty text fails
// through the error code.
std::optional<double> ReadScale(const std::string& text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is answered before ReadOptions, which does not know --help and would turn it into a usage
  // error.
  if (tools::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  auto options = ReadOptions(argc, argv);
  if (!options || !options->count("--out") || !options->count("--module")) return Usage();
  demogen::DemoOptions demo;
  demo.outputFolder = (*options)["--out"];
  demo.modulePath = (*options)["--module"];
  // operator[] yields an empty string when --symbols is absent, so an empty path means none was
  // given. The demo folder has a default, so it asks count first.
  demo.symbolsPath = (*options)["--symbols"];
  demo.demoFolder = options->count("--demo") ? (*options)["--demo"] : VANTOR_DEMO_DIR;
  // Without --scale, demo.scale keeps the value DemoOptions starts with.
  if (options->count("--scale")) {
    std::optional<double> scale = ReadScale((*options)["--scale"]);
    if (!scale) return Usage();
    demo.scale = *scale;
  }
  demogen::DemoResult result = demogen::DemoGenerator::Generate(demo);
  if (!result.ok) {
    std::fprintf(stderr, "vantor-demogen: %s\n", result.error.c_str());
    return 1;
  }
  for (const kessa::Manifest& manifest : result.manifests) {
    // %llu takes exactly an unsigned long long, which a 64-bit type need not be on every platform,
    // hence the casts.
    std::printf("%s %s: %zu files, %llu bytes\n", manifest.package.c_str(),
                manifest.version.c_str(), manifest.bundles.size(),
                static_cast<unsigned long long>(manifest.TotalSize()));
  }
  std::printf("%zu files, %llu bytes in %s\n", result.fileCount,
              static_cast<unsigned long long>(result.totalBytes),
              result.versionFolder.string().c_str());
  return 0;
}
