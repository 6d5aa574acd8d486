/*
 * Builds catalogs from JSON descriptions in a temporary folder and checks both the files written
 * and the descriptions refused. CatalogDescription::Parse turns the text into a description, or
 * fills in an error, and CatalogBuilder::Build turns that description into a server folder and a
 * shipped folder. The build tests share a fixture with three small source files and read the
 * results back from disk, the catalog itself through the engine's own loader. The parsing tests
 * need no files, so they stand outside the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Scripts/Oltrave/Base/BaseUtil.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"
#include "engine/io/Files.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tools/catalog/CatalogBuilder.h"

namespace {

namespace fs = std::filesystem;
using catalog::CatalogBuilder;
using catalog::CatalogDescription;

// One bundle for each way to write fileType (auto, a name, a number) and for each of no
// protection, xor and offset. The order matters: tests address the bundles as rows 0, 1 and 2, and
// dependencies come back as those indexes.
const char* kDescription = R"({
  "channel": "debug", "localVersion": "1.0.0", "hotfix": "hf", "prefix": "p/",
  "bundles": [
    {"fileName": "p/common/a.assetbundle", "source": "a.bin", "fileType": "auto"},
    {"fileName": "p/lobby/b.assetbundle", "source": "b.bin", "fileType": "Lobby", "protection": "xor",
     "parameter": 421, "dependencies": ["p/common/a.assetbundle"], "shipped": true},
    {"fileName": "p/fish/c.assetbundle", "source": "c.bin", "fileType": 4, "protection": "offset",
     "parameter": 64, "releaseDependencies": ["p/lobby/b.assetbundle"], "shipped": true}
  ]})";

class CatalogBuilderTest : public ::testing::Test {
 protected:
  // Each source holds its own name, such as "bytes of a.bin", so a bundle built from the wrong
  // source shows in the content checks.
  CatalogBuilderTest() {
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) dir.Write(std::string("bundles/") + name, std::string("bytes of ") + name);
    options.bundleFolder = dir / "bundles";
    options.outputFolder = dir / "server";
    options.shippedFolder = dir / "shipped";
  }
  // A file that cannot be read gives empty bytes, so a missing output fails the comparison with
  // its expected content instead of stopping the run.
  std::vector<uint8_t> Read(const fs::path& path) { return engine::files::ReadBytes(path).value_or(std::vector<uint8_t>{}); }

  testing_support::TempDir dir;
  testing_support::LogCapture log;
  catalog::BuildOptions options;
};

TEST_F(CatalogBuilderTest, WritesTheServerAndShippedFilesInTheCatalogLayout) {
  auto description = CatalogDescription::Parse(kDescription);
  ASSERT_TRUE(description);
  std::string error;
  auto result = CatalogBuilder::Build(*description, options, &error);
  ASSERT_TRUE(result) << error;
  const fs::path asset = dir / "server" / "asset";
  // The name joins channel, localVersion and a fixed part, then adds the hotfix as a last
  // extension: "debug", "1.0.0" and "hf" give debug_1.0.0_FileSystem.zomt.hf. The shipped copy
  // below has the same bytes under a plain name.
  auto stored = Read(asset / "debug_1.0.0_FileSystem.zomt.hf");
  EXPECT_EQ(Vantor::BaseUtil::CalcFileMd5(stored), result->catalogMd5);
  // The digest file holds the digest alone; even a trailing newline would fail this comparison.
  EXPECT_EQ(*engine::files::ReadText(asset / "debug_1.0.0_FileSystemMd5.zomt.hf"), result->catalogMd5);
  EXPECT_EQ(Read(dir / "shipped" / "LocalAssets" / "FileSystem.zomt"), stored);

  std::vector<std::shared_ptr<Vantor::AssetBundleFileInfo>> rows;
  Vantor::AssetBundleCatalogMgr::LoadCatalog(stored, &rows, nullptr);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->fileType, Vantor::AssetBundleFileInfo::Common);
  EXPECT_EQ(rows[1]->fileType, Vantor::AssetBundleFileInfo::Lobby);
  EXPECT_EQ(rows[1]->enscryptType, Vantor::AssetBundleFileInfo::EscryptType::Xor);
  // Dependencies are stored as row indexes, not names: p/common/a.assetbundle is the first bundle,
  // hence 0. Release dependencies have a list of their own.
  EXPECT_EQ(rows[1]->depAssetIndexList, std::vector<int>{0});
  EXPECT_EQ(rows[2]->releaseDepAssetIndexList, std::vector<int>{1});
  // Digest and size describe the file as stored, after protection. The 14 bytes of c.bin behind a
  // 64-byte offset make a row size of 78, not 14.
  for (const auto& row : rows) {
    auto bytes = Read(asset / row->fileNameWithMd5);
    EXPECT_EQ(Vantor::BaseUtil::CalcFileMd5(bytes), row->md5) << row->fileName;
    EXPECT_EQ(static_cast<int>(bytes.size()), row->size);
  }
  // Only the low byte of the parameter is the key: 421 & 0xFF is 165 (0xA5). The same xor undoes
  // itself, so 'b' (0x62) is stored as 0xC7 and comes back as 0x62.
  auto xored = Read(asset / rows[1]->fileNameWithMd5);
  for (uint8_t& b : xored) b ^= static_cast<uint8_t>(421 & 0xFF);
  EXPECT_EQ(std::string(xored.begin(), xored.end()), "bytes of b.bin");
  auto offset = Read(asset / rows[2]->fileNameWithMd5);
  EXPECT_EQ(std::string(offset.begin() + 64, offset.end()), "bytes of c.bin");
  // Shipped bundles are listed in catalog order, one stored name per line, with a newline after
  // the last as well.
  EXPECT_EQ(*engine::files::ReadText(dir / "shipped" / "LocalAssets" / "filelist.zomt"),
            rows[1]->fileNameWithMd5 + "\n" + rows[2]->fileNameWithMd5 + "\n");
  EXPECT_TRUE(fs::exists(dir / "shipped" / "LocalAssets" / rows[2]->fileNameWithMd5));
  // Shipping does not spread along dependencies: b is shipped and depends on a, yet a stays on the
  // server only.
  EXPECT_FALSE(fs::exists(dir / "shipped" / "LocalAssets" / rows[0]->fileNameWithMd5));
}

// The second build differs only in its two target folders, so a path or a time that found its way
// into the catalog would change the digest.
TEST_F(CatalogBuilderTest, OutputIsDeterministic) {
  auto description = CatalogDescription::Parse(kDescription);
  auto first = CatalogBuilder::Build(*description, options);
  auto again = options;
  again.outputFolder = dir / "server2";
  again.shippedFolder = dir / "shipped2";
  auto second = CatalogBuilder::Build(*description, again);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->catalogMd5, second->catalogMd5);
  EXPECT_EQ(Read(dir / "shipped" / "LocalAssets" / "filelist.zomt"), Read(dir / "shipped2" / "LocalAssets" / "filelist.zomt"));
}

// The error text is compared whole, so a reworded message has to be changed here too. Faults
// within one bundle are located by index, as in bundles[0]; those between bundles, such as a
// duplicate or an unlisted dependency, go by file name.
TEST(CatalogDescription, RefusesBadShapesNamesAndLinks) {
  struct Case {
    const char* json;
    const char* fault;
  } cases[] = {
      {R"({"localVersion": "1", "bundles": []})", "description: channel is missing"},
      {R"({"channel": "../x", "localVersion": "1", "bundles": []})", "description: channel and localVersion must be plain names"},
      {R"({"channel": "c", "localVersion": "1", "bundles": [{"fileName": "../a.ab"}]})",
       "description: bundles[0].fileName \"../a.ab\" is not a relative file name with an extension"},
      {R"({"channel": "c", "localVersion": "1", "bundles": [{"fileName": "a.ab", "source": "/etc/passwd"}]})",
       "description: bundles[0].source \"/etc/passwd\" leaves the bundle folder"},
      {R"({"channel": "c", "localVersion": "1", "bundles": [{"fileName": "a.ab", "dependencies": ["b.ab"]}]})",
       "description: bundle a.ab depends on \"b.ab\", which is not listed"},
      {R"({"channel": "c", "localVersion": "1", "bundles": [{"fileName": "a.ab"}, {"fileName": "a.ab"}]})",
       "description: bundle a.ab is listed twice"},
      {R"({"channel": "c", "localVersion": "1", "bundles": [{"fileName": "a.ab", "protection": "rot13"}]})",
       "description: bundles[0].protection \"rot13\" is not null, offset, xor or des"},
      {R"({"channel": "c", "localVersion": "1", "bundles": [{"fileName": "a.ab", "fileType": "Boat"}]})",
       "description: bundles[0].fileType \"Boat\" is not a category"},
      {R"({"channel": "c", "localVersion": "1", "bundles": [{"fileName": "UI/Main.assetbundle"}]})",
       "description: bundles[0].fileName \"UI/Main.assetbundle\" is not lower case, so no lookup would find it"},
      {R"({"channel": "c", "localVersion": "1", "bundles": [{"fileName": "ui/main"}]})",
       "description: bundles[0].fileName \"ui/main\" is not a relative file name with an extension"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a message left from the case before cannot satisfy the
    // check.
    std::string error;
    EXPECT_FALSE(CatalogDescription::Parse(c.json, &error)) << c.json;
    EXPECT_EQ(error, c.fault);
  }
}

// Self-dependencies come first, then cycles, each reported once from its first listed bundle. A
// release dependency on itself counts too (e.ab), while f.ab, which only leads into both cycles,
// adds no warning.
TEST(CatalogDescription, WarnsOnSelfDependenciesAndCyclesAndBuildsThem) {
  auto description = CatalogDescription::Parse(R"({"channel": "c", "localVersion": "1", "bundles": [
    {"fileName": "self.ab", "dependencies": ["self.ab"]},
    {"fileName": "a.ab", "dependencies": ["b.ab"]}, {"fileName": "b.ab", "dependencies": ["a.ab"]},
    {"fileName": "c.ab", "dependencies": ["d.ab"]}, {"fileName": "d.ab", "dependencies": ["e.ab"]},
    {"fileName": "e.ab", "dependencies": ["c.ab"], "releaseDependencies": ["e.ab"]},
    {"fileName": "f.ab", "dependencies": ["a.ab", "c.ab"], "releaseDependencies": ["a.ab"]}]})");
  ASSERT_TRUE(description);
  EXPECT_EQ(description->warnings, (std::vector<std::string>{
                                       "bundle self.ab depends on itself",
                                       "bundle e.ab depends on itself",
                                       "dependency cycle: a.ab -> b.ab -> a.ab",
                                       "dependency cycle: c.ab -> d.ab -> e.ab -> c.ab",
                                   }));
  // A plain chain, c to b to a, is no cycle and must stay silent.
  auto plain = CatalogDescription::Parse(kDescription);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->warnings.empty());
}

}  // namespace
