// vantor-pack: builds one package version from a description, or makes an Ed25519 key pair.
//   vantor-pack build --description <file> --out <folder> [--content <folder>]
//                     [--shipped <folder>] [--sign-key <private key PEM file>] [--force]
//   vantor-pack keygen <private key file> <public key file>
// The usage text also describes the description format, so a team needs no source to write one.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/Ed25519.h"
#include "engine/io/Files.h"
#include "tools/pack/PackageBuilder.h"
#include "tools/HelpOption.h"

namespace {

// Status for a command line that cannot be understood; a command that was understood but failed
// ends with 1 through Failure.
constexpr int kUsageError = 2;

// Printed with fputs and not as a format string, so a percent sign in this text needs no escaping.
// The option names here and those in ReadOptions have to be changed together.
constexpr char kUsage[] =
    "usage: vantor-pack build --description <file> --out <folder> [--content <folder>]\n"
    "                         [--shipped <folder>] [--sign-key <private key PEM file>] [--force]\n"
    "       vantor-pack keygen <private key file> <public key file>\n"
    "       vantor-pack --help\n"
    "\n"
    "build writes one package version into --out, the content server's folder of that version\n"
    "(\"<channel>/android/<local version>/\" below the server's root): the bundle files named by their\n"
    "SHA-256, \"PackageManifest_<package>_<version>.json\" with its \".hash\" file, and last\n"
    "\"PackageManifest_<package>.version\", so players never see a version whose files are not all\n"
    "there. --content is the folder the sources are read from (default: the description's folder);\n"
    "--shipped also writes the shipped files into \"<shipped>/kessu/<package>/\"; --sign-key signs\n"
    "the raw files marked \"sign\". A published version never changes: building it again from the\n"
    "same sources is harmless, but a version that --out (or --shipped) already holds with other\n"
    "content is refused, since players that have it would never fetch the change; give the change\n"
    "a new version, or rewrite it on purpose with --force. keygen makes an Ed25519 key pair; the player checks the logic\n"
    "module against the public half (its built-in text \"logic_public_key\").\n"
    "\n"
    "The description, a JSON object (names: letters, digits, \".\", \"_\", \"-\"):\n"
    "  package        the package's name, such as \"DefaultPackage\"\n"
    "  version        its version, such as \"1.0.5\"\n"
    "  keepExtension  optional, true: bundle files are served as \"<sha256>.<extension>\"\n"
    "  bundles        a list of bundles, each an object:\n"
    "    name           the bundle's name, once in the package\n"
    "    extension      optional, default \"bundle\"\n"
    "    tags           optional list of tag names (a tag downloads its bundles together)\n"
    "    dependencies   optional list of names of other bundles of the description\n"
    "    shipped        optional, true: the bundle also ships with the application\n"
    "    assets         a list of the bundle's assets, each an object:\n"
    "      location       the key the game asks for, once in the package\n"
    "      source         a relative path below the content folder\n"
    "      kind           text, template, scene or binary (templates and scenes are JSON)\n"
    "  rawFiles       optional list of raw files, each an object:\n"
    "    location       the key the game asks for, also its bundle's name\n"
    "    source         a relative path below the content folder\n"
    "    extension      optional, default \"rawfile\"\n"
    "    tags           optional list of tag names\n"
    "    shipped        optional, true: the file also ships with the application\n"
    "    sign           optional, true: adds \"<location>_sig\", the file's signature for this\n"
    "                   version (needs --sign-key)\n"
    "Example:\n"
    "  {\"package\": \"DefaultPackage\", \"version\": \"1.0.2\",\n"
    "   \"bundles\": [{\"name\": \"texts\", \"shipped\": true, \"assets\": [\n"
    "     {\"location\": \"hello_txt\", \"source\": \"text/hello.txt\", \"kind\": \"text\"}]}],\n"
    "   \"rawFiles\": [{\"location\": \"intro_mp4\", \"source\": \"video/intro.mp4\", \"extension\": \"mp4\"}]}\n";

// Writes to stderr, so a mistaken call does not mix the usage text into output that a script
// reads. Returning the status lets callers write return Usage().
int Usage() {
  std::fputs(kUsage, stderr);
  return kUsageError;
}

// Help that was asked for is a success: the same text goes to stdout, with status 0.
int Help() {
  std::fputs(kUsage, stdout);
  return 0;
}

// Reports a fault met while running a command, with the tool's name in front, and gives the status
// for main to return.
int Failure(const std::string& error) {
  std::fprintf(stderr, "vantor-pack: %s\n", error.c_str());
  return 1;
}

// "--name value" pairs and "--force" (kept with an empty value); nullopt on a stray word, an
// unknown option or a missing value.
std::optional<std::map<std::string, std::string>> ReadOptions(int argc, char** argv) {
  // Only the options that take a value belong here. --force is handled before the lookup, because
  // in this list it would swallow the word after it.
  static const std::string_view kKnown[] = {"--description", "--out", "--content", "--shipped",
                                            "--sign-key"};
  std::map<std::string, std::string> options;
  // Starts at 2 because argv[1] is the command. The loop steps by one and a pair advances i once
  // more: in "build --out o --force --content c", --out at 2 takes 3, --force stands alone at 4,
  // and --content at 5 takes 6.
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--force") {
      options[name] = "";
      continue;
    }
    if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown) || i + 1 >= argc)
      return std::nullopt;
    // The bound was checked above, so this read stays inside argv. A repeated option keeps its
    // last value.
    options[name] = argv[++i];
  }
  return options;
}

int Build(int argc, char** argv) {
  auto options = ReadOptions(argc, argv);
  if (!options || !options->count("--description") || !options->count("--out")) return Usage();
  pack::PackOptions pack;
  pack.outputFolder = (*options)["--out"];
  // An option that was not given reads as an empty string, and the builder gives that a meaning:
  // an empty content folder becomes the description's folder, and an empty shipped folder turns
  // shipping off.
  pack.contentFolder = (*options)["--content"];
  pack.shippedFolder = (*options)["--shipped"];
  pack.force = options->count("--force") > 0;
  // The key is read only when the option is present, since an absent one would mean reading an
  // empty path. Without a key the builder still accepts a description that marks nothing to be
  // signed.
  if (options->count("--sign-key")) {
    std::optional<std::string> key = engine::files::ReadText((*options)["--sign-key"]);
    if (!key) return Failure("cannot read the signing key " + (*options)["--sign-key"]);
    pack.signingKeyPem = *key;
  }
  pack::PackResult result = pack::PackageBuilder::BuildFromFile((*options)["--description"], pack);
  if (!result.ok) return Failure(result.error);
  // The bundle and file counts differ on purpose. Two bundles with distinct content, neither
  // shipped, give 5 files: both bundles, the manifest, its hash and the version file. Shipping one
  // of them as well adds 5 more: that bundle, the built-in list and the three manifest files
  // again.
  std::printf("%s %s: %zu bundles, %zu assets, %llu bytes, %zu files written\n",
              result.manifest.package.c_str(), result.manifest.version.c_str(),
              result.manifest.bundles.size(), result.manifest.assets.size(),
              static_cast<unsigned long long>(result.manifest.TotalSize()), result.written.size());
  return 0;
}

// The count of 4 is the program, the command and the two paths; no options are read here. The keys
// are generated before anything is written, so a failure there leaves both paths alone.
int KeyGen(int argc, char** argv) {
  if (argc != 4) return Usage();
  std::string error;
  std::optional<engine::Ed25519KeyPair> keys = engine::Ed25519::GenerateKeyPair(&error);
  if (!keys) return Failure(error);
  ::umask(077);  // the private key is readable by its owner only
  // The private half is written first, and the public half only once that has worked, so a failure
  // here does not leave a public key without its partner.
  if (!engine::files::WriteAtomic(argv[2], keys->privateKeyPem))
    return Failure(std::string("cannot write ") + argv[2]);
  if (!engine::files::WriteAtomic(argv[3], keys->publicKeyPem))
    return Failure(std::string("cannot write ") + argv[3]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::AsksForHelp(argc, argv)) return Help();
  // Must come before argv[1] is read: without arguments that entry is a null pointer, from which a
  // string_view cannot be built.
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  // Each command gets the full argv and counts its own arguments from index 2.
  if (command == "build") return Build(argc, argv);
  if (command == "keygen") return KeyGen(argc, argv);
  return Usage();
}
