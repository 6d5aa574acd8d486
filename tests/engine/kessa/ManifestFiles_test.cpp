// The names and small texts of a package version's files, and the SHA-256 digests behind them:
// builders refuse hostile pieces, readers refuse hostile texts, digests match known values.
#include "engine/kessa/ManifestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/Files.h"
#include "engine/kessa/ManifestDigest.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kessa::ManifestBundle;
using kessa::ManifestDigest;
using kessa::ManifestFiles;

// SHA-256 of the three bytes "abc", written out so that the digest code is measured against a
// known value and not against itself.
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// SHA-256 of no input at all, which is also what a digest gives when it is finished straight after
// a restart.
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(ManifestFilesTest, PackageFileNames) {
  // This name holds no version, so it can be built before the version is known; the manifest and
  // hash names below need both parts.
  EXPECT_EQ(ManifestFiles::VersionFileName("DefaultPackage"),
            "PackageManifest_DefaultPackage.version");
  EXPECT_EQ(ManifestFiles::ManifestFileName("CSharpPackage", "1.0.3"),
            "PackageManifest_CSharpPackage_1.0.3.json");
  EXPECT_EQ(ManifestFiles::HashFileName("CSharpPackage", "1.0.3"),
            "PackageManifest_CSharpPackage_1.0.3.hash");
}

TEST(ManifestFilesTest, HostilePiecesGiveNoFileName) {
  // Package and version both end up inside a path, so each piece is tried in each position. The
  // backslash counts as a separator too, whatever the platform.
  for (const char* bad : {"", "..", "../x", "a/b", "/abs", "a\\b"}) {
    EXPECT_EQ(ManifestFiles::VersionFileName(bad), std::nullopt) << bad;
    EXPECT_EQ(ManifestFiles::ManifestFileName(bad, "1"), std::nullopt) << bad;
    EXPECT_EQ(ManifestFiles::ManifestFileName("P", bad), std::nullopt) << bad;
    EXPECT_EQ(ManifestFiles::HashFileName("P", bad), std::nullopt) << bad;
  }
  const std::string longest(128, 'p');
  EXPECT_TRUE(ManifestFiles::VersionFileName(longest));
  // Each piece passes alone, but the name does not: 16 for the prefix, 128, 1 for the underscore,
  // 128 and 5 for ".json" make 278. The version file name above stays at 152.
  EXPECT_EQ(ManifestFiles::ManifestFileName(longest, longest), std::nullopt);  // over 255 bytes
}

TEST(ManifestFilesTest, BundleFilesAreNamedByTheirContent) {
  // The size 3 and the digest belong to the content "abc". The logical name "lobby" must not show
  // up in the file name.
  ManifestBundle bundle{"lobby", 3, kAbc, {}, {}, false, "bundle"};
  EXPECT_EQ(ManifestFiles::BundleFileName(bundle, false), kAbc);
  EXPECT_EQ(ManifestFiles::BundleFileName(bundle, true), kAbc + ".bundle");
  bundle.extension = "";
  // An empty extension adds no dot either, so the name equals the one without extension.
  EXPECT_EQ(ManifestFiles::BundleFileName(bundle, true), kAbc);
  bundle.extension = "../x";
  EXPECT_EQ(ManifestFiles::BundleFileName(bundle, true), std::nullopt);
  bundle.extension = "wav";
  // Three characters are swapped for three, so the text is still 64 long and a check of the length
  // alone would let it through. The extension is valid again, which leaves the digest as the only
  // reason to refuse.
  bundle.sha256 = "../" + kAbc.substr(3);
  EXPECT_EQ(ManifestFiles::BundleFileName(bundle, false), std::nullopt);
}

TEST(ManifestFilesTest, VersionAndHashTexts) {
  EXPECT_EQ(ManifestFiles::ParseVersionText("1.0.3"), "1.0.3");
  // A line end after the version is dropped, in either style, because text files often close with
  // one.
  EXPECT_EQ(ManifestFiles::ParseVersionText("1.0.3\r\n"), "1.0.3");
  std::string error;
  EXPECT_EQ(ManifestFiles::ParseVersionText("../1.0.3\n", &error), std::nullopt);
  // The message quotes the text without its line end, so the trimming comes before the check of
  // the characters.
  EXPECT_EQ(error,
            "version text \"../1.0.3\" holds a character other than letters, digits, "
            "\".\", \"_\", \"-\"");
  EXPECT_EQ(ManifestFiles::ParseVersionText("\n", &error), std::nullopt);
  EXPECT_EQ(error, "version text \"\" is empty");
  // The error argument may be left out. A web page served in place of the version file fails on
  // its first character.
  EXPECT_EQ(ManifestFiles::ParseVersionText("<html>404</html>"), std::nullopt);

  EXPECT_EQ(ManifestFiles::HashText("abc"), kAbc);
  EXPECT_EQ(ManifestFiles::ParseHashText(kAbc + "\n"), kAbc);
  EXPECT_EQ(ManifestFiles::ParseHashText(kAbc.substr(1), &error), std::nullopt);
  // The text is one digit short. Asking substr for 64 characters gives the 63 that are left, so
  // the message quotes the whole text.
  EXPECT_EQ(error, "hash text \"" + kAbc.substr(1, 64) + "\" is not 64 lower-case hex digits");
  // Only the line end is forgiven; a leading space is not trimmed.
  EXPECT_EQ(ManifestFiles::ParseHashText(" " + kAbc), std::nullopt);
}

TEST(ManifestFilesTest, BuiltinListRoundTripsSortedAndUnique) {
  const std::string json =
      ManifestFiles::BuiltinListJson("DefaultPackage", {"b.bundle", "a.bundle", "b.bundle"});
  // Order and repeats in the input do not change the output, so the same set of files gives the
  // same text.
  EXPECT_EQ(json, ManifestFiles::BuiltinListJson("DefaultPackage", {"a.bundle", "b.bundle"}));
  auto files = ManifestFiles::ParseBuiltinList(json, "DefaultPackage");
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, (std::vector<std::string>{"a.bundle", "b.bundle"}));
}

TEST(ManifestFilesTest, HostileBuiltinListsAreRefused) {
  // The cases follow the order of the checks: first the shape and the format number, then the
  // package, then each file name. A list with no package gets the same reason as one for another
  // package.
  const std::pair<std::string, std::string> cases[] = {
      {"", "built-in file list is not a format 1 list of files"},
      {R"({"format":2,"package":"P","files":[]})",
       "built-in file list is not a format 1 list of files"},
      {R"({"format":1,"package":"P","files":{}})",
       "built-in file list is not a format 1 list of files"},
      {R"({"format":1,"package":"Other","files":[]})",
       "built-in file list is not the list of package \"P\""},
      {R"({"format":1,"files":[]})", "built-in file list is not the list of package \"P\""},
      {R"({"format":1,"package":"P","files":["../../etc/passwd"]})",
       "built-in file list file name \"../../etc/passwd\" holds a character other than letters, "
       "digits, \".\", \"_\", \"-\""},
      {R"({"format":1,"package":"P","files":[".."]})",
       "built-in file list file name \"..\" holds \"..\""},
      {R"({"format":1,"package":"P","files":[5]})",
       "built-in file list holds a file name that is not a text"},
  };
  for (const auto& [json, reason] : cases) {
    // Fresh for each case, so a reason left from the case before cannot pass for this one.
    std::string error;
    EXPECT_EQ(ManifestFiles::ParseBuiltinList(json, "P", &error), std::nullopt) << json;
    EXPECT_EQ(error, reason) << json;
  }
}

TEST(ManifestDigestTest, KnownDigestsAndPieceByPiece) {
  EXPECT_EQ(ManifestDigest::Sha256Hex(std::string_view("abc")), kAbc);
  EXPECT_EQ(ManifestDigest::Sha256Hex(std::string_view()), kEmpty);
  ManifestDigest digest;
  digest.Update(std::string_view("a"));
  // An empty piece in the middle must leave the digest unchanged; pieces may come as text or as
  // bytes and still add up to "abc".
  digest.Update(std::string_view(""));
  const std::vector<uint8_t> bc{'b', 'c'};
  digest.Update(bc);
  EXPECT_EQ(digest.FinishHex(), kAbc);
  EXPECT_EQ(digest.FinishHex(), kEmpty);  // starts over after finishing
}

TEST(ManifestDigestTest, FilesAreHashedOrRefused) {
  testing_support::TempDir temp;
  const fs::path& folder = temp.path();
  std::string big(200000, 'q');
  ASSERT_TRUE(engine::files::WriteAtomic(folder / "big", big));
  // The digest read from disk has to match the one made in memory, since cached files are judged
  // by comparing the two kinds.
  EXPECT_EQ(ManifestDigest::FileSha256Hex(folder / "big"), ManifestDigest::Sha256Hex(big));
  EXPECT_EQ(ManifestDigest::FileSha256Hex(folder / "missing"), std::nullopt);
  // A folder is refused like a missing file, with no value, and not hashed as if it were empty.
  EXPECT_EQ(ManifestDigest::FileSha256Hex(folder), std::nullopt);
}

TEST(ManifestDigestTest, HexCheck) {
  EXPECT_TRUE(ManifestDigest::IsSha256Hex(kAbc));
  EXPECT_FALSE(ManifestDigest::IsSha256Hex(kAbc.substr(1)));
  EXPECT_FALSE(ManifestDigest::IsSha256Hex(kAbc + "0"));
  std::string upper = kAbc;
  // The same number in upper case is refused: digests are compared and used as file names as plain
  // text, so only one spelling may be valid.
  upper[0] = 'B';
  EXPECT_FALSE(ManifestDigest::IsSha256Hex(upper));
  // The right length with the first letter beyond the hex digits, so only the check of the
  // characters can catch it.
  EXPECT_FALSE(ManifestDigest::IsSha256Hex(std::string(64, 'g')));
}

}  // namespace
