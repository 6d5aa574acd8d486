// vantor-pack: builds one package version from a description, or makes an Ed25519 key pair.
//   vantor-pack build --description <file> --out <folder> [--content <folder>]
//                     [--shipped <folder>] [--sign-key <private key PEM file>]
//   vantor-pack keygen <private key file> <public key file>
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

namespace {

// Exit code that tells a wrong command line from a failed build or key generation, for which
// Failure returns 1.
constexpr int kUsageError = 2;

int Usage() {
  std::fputs(
      "usage: vantor-pack build --description <file> --out <folder> [--content <folder>]\n"
      "                         [--shipped <folder>] [--sign-key <private key PEM file>]\n"
      "       vantor-pack keygen <private key file> <public key file>\n",
      stderr);
  return kUsageError;
}

int Failure(const std::string& error) {
  std::fprintf(stderr, "vantor-pack: %s\n", error.c_str());
  return 1;
}

// "--name value" pairs; nullopt on a stray word, an unknown option or a missing value.
std::optional<std::map<std::string, std::string>> ReadOptions(int argc, char** argv) {
  static const std::string_view kKnown[] = {"--description", "--out", "--content", "--shipped",
                                            "--sign-key"};
  std::map<std::string, std::string> options;
  // Starts at 2, after the program name and the command, and takes two words a step.
  for (int i = 2; i < argc; i += 2) {
    const std::string name = argv[i];
    // The i + 1 test keeps the read of argv[i + 1] in range: for "build --out", i is 2 and argc is
    // 3, so the missing value gives nullopt.
    if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown) || i + 1 >= argc)
      return std::nullopt;
    // A repeated option keeps its last value. The value is taken as it stands, even when it starts
    // with "--".
    options[name] = argv[i + 1];
  }
  return options;
}

int Build(int argc, char** argv) {
  auto options = ReadOptions(argc, argv);
  if (!options || !options->count("--description") || !options->count("--out")) return Usage();
  pack::PackOptions pack;
  // operator[] gives an empty string for an option that was not given, and the builder reads an
  // empty path as unset: the content folder becomes the description's folder, and nothing is
  // shipped.
  pack.outputFolder = (*options)["--out"];
  pack.contentFolder = (*options)["--content"];
  pack.shippedFolder = (*options)["--shipped"];
  if (options->count("--sign-key")) {
    std::optional<std::string> key = engine::files::ReadText((*options)["--sign-key"]);
    if (!key) return Failure("cannot read the signing key " + (*options)["--sign-key"]);
    pack.signingKeyPem = *key;
  }
  pack::PackResult result = pack::PackageBuilder::BuildFromFile((*options)["--description"], pack);
  if (!result.ok) return Failure(result.error);
  // The bundle count includes one for each raw file and each signature. The file count differs
  // from it: shared content is written once, while manifest files and shipped copies add to it.
  std::printf("%s %s: %zu bundles, %zu assets, %llu bytes, %zu files written\n",
              result.manifest.package.c_str(), result.manifest.version.c_str(),
              result.manifest.bundles.size(), result.manifest.assets.size(),
              static_cast<unsigned long long>(result.manifest.TotalSize()), result.written.size());
  return 0;
}

int KeyGen(int argc, char** argv) {
  // The program name, the command and two paths make 4.
  if (argc != 4) return Usage();
  std::string error;
  std::optional<engine::Ed25519KeyPair> keys = engine::Ed25519::GenerateKeyPair(&error);
  if (!keys) return Failure(error);
  ::umask(077);  // the private key is readable by its owner only
  // The private key goes first, so if its write fails, no public key file appears without its
  // partner.
  if (!engine::files::WriteAtomic(argv[2], keys->privateKeyPem))
    return Failure(std::string("cannot write ") + argv[2]);
  if (!engine::files::WriteAtomic(argv[3], keys->publicKeyPem))
    return Failure(std::string("cannot write ") + argv[3]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "build") return Build(argc, argv);
  if (command == "keygen") return KeyGen(argc, argv);
  return Usage();
}
