// The vantor-pack command line: key generation, a build from a description file with signing and a
// shipped folder, and the exit codes and messages of wrong use and of a refused description.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/io/Ed25519.h"
#include "engine/io/Files.h"
#include "support/Command.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

using Outcome = testing_support::CommandOutcome;

// The arguments are one piece of command-line text, so a path must go through Quoted before it is
// joined in.
Outcome RunPack(const std::string& arguments) { return testing_support::RunTool("vantor-pack", arguments); }

std::string Quoted(const fs::path& path) { return testing_support::ShellQuoted(path); }

// Sources are relative to the folder of the description, which is why the tests write both files
// next to it. "sign" adds a third raw file, the signature, so two entries become three assets.
const char kDescription[] = R"({
  "package": "CSharpPackage",
  "version": "7",
  "bundles": [],
  "rawFiles": [
    {"location": "Assembly-Logic", "source": "Assembly-Logic.so", "sign": true, "shipped": true},
    {"location": "PatchedAOTAssemblyList", "source": "aot.txt"}
  ]
})";

TEST(PackCommandTest, KeygenWritesAPrivateKeyOnlyItsOwnerCanRead) {
  TempDir dir;
  Outcome outcome =
      RunPack("keygen " + Quoted(dir / "private.pem") + " " + Quoted(dir / "public.pem"));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  struct stat info {};
  ASSERT_EQ(::stat((dir / "private.pem").c_str(), &info), 0);
  // The mask 077 covers the bits of group and others: mode 0600 gives 0 and passes, 0644 gives 044
  // and fails.
  EXPECT_EQ(info.st_mode & 077, 0u);
  auto privateKey = engine::files::ReadText(dir / "private.pem");
  auto publicKey = engine::files::ReadText(dir / "public.pem");
  ASSERT_TRUE(privateKey && publicKey);
  // Derives the public key again from the private one, which proves that the two files are a pair.
  EXPECT_EQ(engine::Ed25519::PublicKeyOf(*privateKey), *publicKey);
}

TEST(PackCommandTest, BuildsASignedPackageWithItsShippedFolder) {
  TempDir dir;
  dir.Write("content/Assembly-Logic.so", "module");
  // 13 and 11 bytes with their line breaks, the 24 in the sum below.
  dir.Write("content/aot.txt", "mscorlib.dll\nSystem.dll\n");
  const fs::path description = dir.Write("content/package.json", kDescription);
  ASSERT_EQ(RunPack("keygen " + Quoted(dir / "k.pem") + " " + Quoted(dir / "k.pub")).exitCode, 0);

  Outcome outcome =
      RunPack("build --description " + Quoted(description) + " --out " + Quoted(dir / "server") +
              " --shipped " + Quoted(dir / "app") + " --sign-key " + Quoted(dir / "k.pem"));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  // 6 + 24 + 147 bytes in three files (the signature file: "version 7", the signature in hex);
  // 3 bundle files and 3 manifest files served, 2 bundle files, the list and 3 manifest files shipped.
  EXPECT_EQ(outcome.output, "CSharpPackage 7: 3 bundles, 3 assets, 177 bytes, 12 files written\n");
  EXPECT_EQ(engine::files::ReadText(dir / "server/PackageManifest_CSharpPackage.version"), "7");
  // The tool adds "kessu/<package>" below the folder given with --shipped.
  EXPECT_TRUE(fs::exists(dir / "app/kessu/CSharpPackage/BuiltinFileList.json"));
}

// Builds the same version three ways: unchanged, changed, and changed with --force. The
// description stays at version 7 throughout.
TEST(PackCommandTest, RepublishingAVersionWithOtherBytesNeedsForce) {
  TempDir dir;
  dir.Write("content/Assembly-Logic.so", "module");
  dir.Write("content/aot.txt", "mscorlib.dll\n");
  const fs::path description = dir.Write("content/package.json", kDescription);
  ASSERT_EQ(RunPack("keygen " + Quoted(dir / "k.pem") + " " + Quoted(dir / "k.pub")).exitCode, 0);
  const std::string build = "build --description " + Quoted(description) + " --out " +
                            Quoted(dir / "server") + " --sign-key " + Quoted(dir / "k.pem");
  ASSERT_EQ(RunPack(build).exitCode, 0);
  // Being published already isn't enough for a refusal; only different bytes are, so a build can
  // be repeated.
  EXPECT_EQ(RunPack(build).exitCode, 0);  // the same bytes again
  const fs::path manifest = dir / "server/PackageManifest_CSharpPackage_7.json";
  const auto published = engine::files::ReadText(manifest);

  dir.Write("content/Assembly-Logic.so", "module, fixed");
  Outcome refused = RunPack(build);
  EXPECT_EQ(refused.exitCode, 1);
  // rfind with position 0 tests for a prefix, which leaves the folder named at the end of the
  // message open.
  EXPECT_EQ(refused.output.rfind("vantor-pack: CSharpPackage 7 is already published in ", 0), 0u)
      << refused.output;
  // The refusal must come before the manifest is overwritten, or clients would see a half-changed
  // version.
  EXPECT_EQ(engine::files::ReadText(manifest), published);

  Outcome forced = RunPack(build + " --force");
  EXPECT_EQ(forced.exitCode, 0) << forced.output;
  // The manifest records the digest of each file, so a changed module changes the manifest too.
  EXPECT_NE(engine::files::ReadText(manifest), published);
}

TEST(PackCommandTest, WrongUseAndRefusedInputGiveTheirExitCodes) {
  TempDir dir;
  // A well-formed description with a package name that isn't allowed, so the refusal comes from
  // the content and not from the JSON.
  const fs::path description = dir.Write("package.json", R"({"package":"../x","version":"1",
                                                              "bundles":[]})");
  const std::string usage = "usage: vantor-pack build";
  // Exit code 2 stands for a command line that can't be understood and comes with the usage text;
  // 1 stands for a proper command whose input is refused. The rows cover no command, an unknown
  // one, lacking options, an option without its value, an unknown option and too few arguments.
  const std::pair<std::string, int> usageCases[] = {
      {"", 2},
      {"pack", 2},
      {"build", 2},
      {"build --out x", 2},
      {"build --description", 2},
      {"build --description d --out o --colour red", 2},
      {"keygen only-one", 2}};
  for (const auto& [arguments, code] : usageCases) {
    Outcome outcome = RunPack(arguments);
    EXPECT_EQ(outcome.exitCode, code) << arguments;
    EXPECT_EQ(outcome.output.rfind(usage, 0), 0u) << arguments << ": " << outcome.output;
  }
  Outcome refused =
      RunPack("build --description " + Quoted(description) + " --out " + Quoted(dir / "server"));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output,
            "vantor-pack: description: description.package \"../x\" holds a character other "
            "than letters, digits, \".\", \"_\", \"-\"\n");
  // The description is refused before the output folder is created.
  EXPECT_FALSE(fs::exists(dir / "server"));
  // The description is still the refused one, yet the message is about the key: the key is read
  // before the description is judged.
  Outcome noKey = RunPack("build --description " + Quoted(description) + " --out " +
                          Quoted(dir / "server") + " --sign-key " + Quoted(dir / "none.pem"));
  EXPECT_EQ(noKey.exitCode, 1);
  EXPECT_EQ(noKey.output,
            "vantor-pack: cannot read the signing key " + (dir / "none.pem").string() + "\n");
}

}  // namespace
