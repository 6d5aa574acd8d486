// Every content tool answers --help and -h with its usage on standard output and exit 0, wherever
// the option stands, and writes nothing else; vantor-pack's usage also describes its description.
#include <gtest/gtest.h>

#include <string>

#include "engine/io/Files.h"
#include "support/Command.h"
#include "support/TempDir.h"

namespace {

using testing_support::CommandOutcome;
using testing_support::TempDir;

// Standard output alone, standard error into a file of its own; "OUT" in the arguments stands for
// a folder below dir that a tool would create if it did any work.
CommandOutcome RunOutputOnly(const std::string& tool, std::string arguments, const TempDir& dir) {
  if (size_t at = arguments.find("OUT"); at != std::string::npos)
    arguments.replace(at, 3, testing_support::ShellQuoted(dir / "o"));
  return testing_support::RunShell(std::string(VANTOR_BINARY_DIR) + "/bin/" + tool + " " +
                                   arguments + " 2>" + testing_support::ShellQuoted(dir / "err"));
}

TEST(ToolHelpTest, HelpPrintsTheUsageOnStandardOutputAndExitsZero) {
  const std::pair<std::string, std::string> cases[] = {
      {"vantor-serve", "--help"},   {"vantor-serve", "-h"},
      {"vantor-serve", "root -h"},  {"vantor-pack", "--help"},
      {"vantor-pack", "-h"},        {"vantor-pack", "build --out OUT --help"},
      {"vantor-catalog", "--help"}, {"vantor-catalog", "build -h"},
      {"vantor-demogen", "--help"}, {"vantor-demogen", "--out OUT -h"}};
  for (const auto& [tool, arguments] : cases) {
    TempDir dir;
    CommandOutcome outcome = RunOutputOnly(tool, arguments, dir);
    EXPECT_EQ(outcome.exitCode, 0) << tool << " " << arguments;
    EXPECT_EQ(outcome.output.rfind("usage: " + tool + " ", 0), 0u) << tool << " " << arguments;
    EXPECT_EQ(engine::files::ReadText(dir / "err"), "") << tool << " " << arguments;
    EXPECT_FALSE(std::filesystem::exists(dir / "o")) << tool << " " << arguments;
  }
}

TEST(ToolHelpTest, PackUsageNamesEveryFieldOfTheDescription) {
  TempDir dir;
  const std::string usage = RunOutputOnly("vantor-pack", "--help", dir).output;
  for (const char* field :
       {"package", "version", "keepExtension", "bundles", "name", "extension", "tags",
        "dependencies", "shipped", "assets", "location", "source", "kind", "rawFiles", "sign"})
    EXPECT_NE(usage.find("  " + std::string(field) + " "), std::string::npos) << field;
}

}  // namespace
