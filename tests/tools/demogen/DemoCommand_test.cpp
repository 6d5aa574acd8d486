// The vantor-demogen command line: a small build that prints its packages, and the exit codes and
// messages of wrong use and of a refused module.
#include <gtest/gtest.h>

#include <string>

#include "DemoContent.h"
#include "support/Command.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

using Outcome = testing_support::CommandOutcome;

Outcome RunDemogen(const std::string& arguments) { return testing_support::RunTool("vantor-demogen", arguments); }

// The arguments travel as one string, so each path is quoted to remain a single argument.
std::string Quoted(const fs::path& path) { return testing_support::ShellQuoted(path); }

TEST(DemoCommandTest, BuildsTheContentAndPrintsEachPackage) {
  TempDir out;
  Outcome outcome = RunDemogen("--out " + Quoted(out.path()) + " --module " +
                               Quoted(demogen_test::FixtureModule()) + " --scale 0.01");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  // Only the start of each package's line is fixed; what follows the colon is left open.
  for (const char* line : {"DefaultPackage 1.0.1: ", "CSharpPackage 1.0.4: ",
                           "SoundPackage 1.0.2: ", "VideoPackage 1.0.3: "})
    EXPECT_NE(outcome.output.find(line), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find(demogen_test::VersionFolder(out.path()).string()),
            std::string::npos);
  // Printed lines alone would not prove a write, so one version file is looked up on disk.
  EXPECT_TRUE(fs::exists(demogen_test::VersionFolder(out.path()) /
                         "PackageManifest_CSharpPackage.version"));
}

// The code package as a team rebuilds it with vantor-pack from what the generator leaves, into
// the folder it is served from: the same version with the same bytes, so nothing changes.
TEST(DemoCommandTest, PackRebuildsTheCodePackageFromTheSourcesLeft) {
  TempDir out;
  ASSERT_EQ(RunDemogen("--out " + Quoted(out.path()) + " --module " +
                       Quoted(demogen_test::FixtureModule()) + " --scale 0.01")
                .exitCode,
            0);
  const fs::path served = demogen_test::VersionFolder(out.path());
  // Taken before packing, because vantor-pack writes into this same folder. The map of relative
  // paths to bytes reveals added, removed and changed files alike.
  const auto before = demogen_test::Tree(served);
  Outcome outcome = testing_support::RunTool(
      "vantor-pack", "build --description " + Quoted(out / "sources/CSharpPackage/description.json") +
                         " --out " + Quoted(served) + " --sign-key " +
                         Quoted(demogen_test::DemoFolder() / "keys/demo-private-key.pem"));
  // Needed beside the tree comparison: a pack run that failed before writing anything would leave
  // the folder unchanged too.
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_EQ(outcome.output.rfind("CSharpPackage 1.0.4: ", 0), 0u) << outcome.output;
  // EXPECT_EQ would print the file contents of both maps on a mismatch; this form reports only
  // that they differ.
  EXPECT_TRUE(demogen_test::Tree(served) == before);
}

TEST(DemoCommandTest, WrongUseShowsTheUsageAndARefusedModuleSaysWhy) {
  TempDir out;
  const std::string module = " --module " + Quoted(demogen_test::FixtureModule());
  // In order: no arguments, no module, no output folder, a scale that is not a number, an unknown
  // option, and an option without its value. Each must exit with 2 and show the usage.
  for (const std::string& arguments :
       {std::string(), "--out " + Quoted(out.path()), std::string("--module x.so"),
        "--out " + Quoted(out.path()) + module + " --scale half",
        "--out " + Quoted(out.path()) + module + " --colour blue",
        "--out " + Quoted(out.path()) + module + " --scale"}) {
    Outcome outcome = RunDemogen(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << arguments;
    EXPECT_NE(outcome.output.find("usage: vantor-demogen"), std::string::npos) << arguments;
  }
  // Here the command line is well formed and the file is at fault, so the exit code is 1 with a
  // reason. The output goes to a subfolder of its own, where no server folder may appear after the
  // refusal.
  const fs::path text = out.Write("module.txt", "text");
  Outcome refused = RunDemogen("--out " + Quoted(out / "content") + " --module " + Quoted(text));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.output.find("vantor-demogen: the logic module "), std::string::npos)
      << refused.output;
  EXPECT_FALSE(fs::exists(out / "content/server"));
}

}  // namespace
