/*
 * Runs the catalog load of AssetBundleCatalogMgr against a local server, a shipped folder and a
 * cache folder. Most tests build a plain catalog from rows, encipher it, put it in one or more of
 * those places with its digest, run the load and then check the rows, cache files, request counts
 * and log. The server's digest steers the load: a cached file of that name comes first, then a
 * shipped copy with the same digest, then a download. Tests about linking rows pass bytes straight
 * to LoadCatalogBytes, and the last ones check the cipher and the name rules alone.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogDecipher.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/BundleRecordTest.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace bundle_record_test {
namespace {

namespace fs = std::filesystem;
using Catalog = Vantor::AssetBundleCatalogMgr;

constexpr const char* kCatalogPath = "/asset/debug_1.0.0_FileSystem.zomt";
constexpr const char* kDigestPath = "/asset/debug_1.0.0_FileSystemMd5.zomt";

// It adds nothing to Component; the tests only need some component on which StartRoutine can run
// the load.
class Host : public engine::Component {};

class CatalogLoadTest : public BundleRecordTest {
 protected:
  CatalogLoadTest() {
    auto object = engine::SceneObject::Create("host");
    host = object->Attach<Host>();
  }

  // The single row's name is the only difference between these catalogs, so the name found after a
  // load tells which source it came from.
  static std::vector<uint8_t> CatalogNamed(const std::string& rowName) {
    return Encipher(PlainCatalog({{rowName + ".assetbundle", FakeMd5(1), 10}}));
  }
  // The digest is a parameter of its own so that a test can serve bytes that do not match it, or
  // text that is no digest at all.
  void ServeRemote(const std::vector<uint8_t>& stored, const std::string& digest) {
    server.AddFile(kCatalogPath, std::string(stored.begin(), stored.end()));
    server.AddFile(kDigestPath, digest);
  }
  // The digest is taken over the enciphered bytes, as they lie on disk, so the shipped pair agrees
  // with itself whatever the server holds.
  void Ship(const std::vector<uint8_t>& stored) {
    WriteFile(shipped / "LocalAssets" / "FileSystem.zomt", stored);
    WriteFile(shipped / "LocalAssets" / "FileSystemMd5.zomt", Bytes(Md5(stored)));
  }
  // Runs the load to its end.
  void Load(Catalog& target) {
    // A failed assertion leaves only this helper, not the calling test, which then goes on to its
    // own checks. The target must stay alive until the routine has finished with it.
    host->StartRoutine(target.LoadFileSystem());
    ASSERT_TRUE(RunUntil([&] { return target.isLoadingFinished(); }));
  }
  // Names come in list order and include both rows of a duplicated name, unlike a lookup through
  // infoList().
  std::vector<std::string> Names(const Catalog& target) const {
    std::vector<std::string> names;
    for (const auto& info : target.infos()) names.push_back(info->fileName);
    return names;
  }
  // Directory order is unspecified, hence the sort. A missing cache folder gives the same empty
  // list as an empty one, so tests that care about the folder itself check it separately.
  std::vector<std::string> CacheFiles() const {
    std::vector<std::string> names;
    if (!fs::exists(writable / "___Cache")) return names;
    for (const auto& entry : fs::directory_iterator(writable / "___Cache")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  engine::Ref<Host> host;
};

// Damaged stands for a well-formed catalog stored under a digest that is not its own, so parsing
// it would succeed and only comparing the digest can turn it down.
enum class Cached { None, Good, Damaged };

struct PathCase {
  const char* name;
  // When false, the server has no digest file, which stands for being offline even though the
  // catalog itself is still served.
  bool remoteDigest;
  Cached cached;
  // When true, the shipped catalog is byte for byte the remote one; otherwise it holds the row
  // "shipped".
  bool shippedEqual;
  // When false, the server sends a readable catalog that does not match the digest it announces.
  bool downloadGood;
  const char* rows;       // the row the loaded catalog holds, "" for none
  bool remoteCached;      // the cache holds the remote catalog under its digest afterwards
  size_t catalogRequests;
  size_t digestRequests;
};

class CatalogLoadPaths : public CatalogLoadTest, public testing::WithParamInterface<PathCase> {};

TEST_P(CatalogLoadPaths, ChoosesTheSourceCachesAndRequestsAsExpected) {
  const PathCase& c = GetParam();
  const auto remote = CatalogNamed("remote");
  const std::string digest = Md5(remote);
  if (c.remoteDigest) {
    ServeRemote(c.downloadGood ? remote : CatalogNamed("tampered"), digest);
  } else {
    // The good catalog stays available without its digest, so zero catalog requests in the offline
    // cases show that the load did not try it.
    server.AddFile(kCatalogPath, std::string(remote.begin(), remote.end()));
  }
  Ship(c.shippedEqual ? remote : CatalogNamed("shipped"));
  fs::create_directories(writable / "___Cache");
  // The cache file is placed under the remote digest even in the offline cases, where the load has
  // no digest from the server to look it up by.
  if (c.cached == Cached::Good) WriteFile(writable / "___Cache" / digest, remote);
  if (c.cached == Cached::Damaged) WriteFile(writable / "___Cache" / digest, CatalogNamed("damaged"));

  Catalog target;
  Load(target);
  const std::vector<std::string> expected = std::string(c.rows).empty()
                                                ? std::vector<std::string>{}
                                                : std::vector<std::string>{std::string(c.rows) + ".assetbundle"};
  EXPECT_EQ(Names(target), expected);
  const fs::path cachePath = writable / "___Cache" / digest;
  // Existence is not enough: the file must hold exactly the remote bytes, so a damaged file left
  // in place counts as not cached.
  EXPECT_EQ(fs::exists(cachePath) && ReadFile(cachePath) == remote, c.remoteCached);
  // With a known digest and no good copy, nothing may stay under that name. In
  // DamagedCacheAndBadDownload this shows that the damaged file was removed.
  if (!c.remoteCached && c.remoteDigest) {
    EXPECT_FALSE(fs::exists(cachePath));
  }
  EXPECT_EQ(server.CountRequests(kCatalogPath), c.catalogRequests);
  EXPECT_EQ(server.CountRequests(kDigestPath), c.digestRequests);
  if (std::string(c.rows).empty()) {
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "catalog file not found"));
  }
}

// Six requests are the asynchronous one and five blocking tries after it, the count reached when
// none succeeds. DamagedCacheFallsToTheDownload, for example, needs one digest request and one
// catalog request, while BadDownloadIsNotCached repeats the catalog request up to six.
INSTANTIATE_TEST_SUITE_P(
    Table, CatalogLoadPaths,
    testing::Values(
        PathCase{"OfflineUsesTheShippedPair", false, Cached::None, false, true, "shipped", false, 0, 6},
        PathCase{"OfflineIgnoresTheCache", false, Cached::Good, true, true, "remote", true, 0, 6},
        PathCase{"CachedCatalogNeedsNoDownload", true, Cached::Good, false, true, "remote", true, 0, 1},
        PathCase{"CachedAndShippedEqual", true, Cached::Good, true, true, "remote", true, 0, 1},
        PathCase{"DamagedCacheFallsToTheShippedCopy", true, Cached::Damaged, true, true, "remote", true, 0, 1},
        PathCase{"DamagedCacheFallsToTheDownload", true, Cached::Damaged, false, true, "remote", true, 1, 1},
        PathCase{"DamagedCacheAndBadDownload", true, Cached::Damaged, false, false, "", false, 6, 1},
        PathCase{"ShippedEqualIsCopiedIntoTheCache", true, Cached::None, true, true, "remote", true, 0, 1},
        PathCase{"ShippedEqualWinsOverABadServer", true, Cached::None, true, false, "remote", true, 0, 1},
        PathCase{"ShippedOlderDownloads", true, Cached::None, false, true, "remote", true, 1, 1},
        PathCase{"BadDownloadIsNotCached", true, Cached::None, false, false, "", false, 6, 1}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(CatalogLoadTest, AsynchronousDigestFailingAndABlockingTrySucceeding) {
  const auto remote = CatalogNamed("remote");
  ServeRemote(remote, Md5(remote));
  testing_support::Fault fail;
  fail.status = 500;
  fail.times = 2;  // the asynchronous request and the first blocking try
  server.SetFault(kDigestPath, fail);
  // The fault is used up after two requests, so the third digest request succeeds and the count
  // below is 3. The catalog is then fetched once, as its own path has no fault.
  Catalog target;
  Load(target);
  EXPECT_EQ(Names(target), std::vector<std::string>{"remote.assetbundle"});
  EXPECT_EQ(server.CountRequests(kDigestPath), 3u);
  EXPECT_EQ(server.CountRequests(kCatalogPath), 1u);
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "fsmd5url=" + server.Url(kDigestPath)));
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "fsurl=" + server.Url(kCatalogPath)));
  EXPECT_TRUE(fs::exists(writable / "___Cache" / Md5(remote)));
}

TEST_F(CatalogLoadTest, BadAsynchronousDownloadIsFollowedByBlockingTriesWithFreshStamps) {
  const auto remote = CatalogNamed("remote");
  ServeRemote(remote, Md5(remote));
  testing_support::Fault corrupt;
  // The request itself succeeds with a changed body, so comparing the digest is what rejects the
  // first two downloads.
  corrupt.corruptAt = 3;
  corrupt.times = 2;
  server.SetFault(kCatalogPath, corrupt);
  Catalog target;
  Load(target);
  EXPECT_EQ(Names(target), std::vector<std::string>{"remote.assetbundle"});
  std::vector<std::string> targets;
  // The server's list also holds the digest request. A prefix test picks out the catalog requests
  // because their targets carry a query after the path.
  for (const auto& request : server.Requests())
    if (request.target.rfind(kCatalogPath, 0) == 0) targets.push_back(request.target);
  ASSERT_EQ(targets.size(), 3u);
  // Finding the query at the length of the path shows that it follows the path directly, in the
  // asynchronous request as well as in the blocking ones.
  for (const std::string& t : targets) EXPECT_EQ(t.find("?timestamp="), std::string(kCatalogPath).size()) << t;
  // Index 1 is the first blocking try. Its logged address includes its own stamp, so the expected
  // text is built from the recorded target.
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "SyncHttp md5 error:" + server.Url(targets[1])));
}

TEST_F(CatalogLoadTest, WrongVersionLeavesNoRowsAndFinishes) {
  // The digest is right for these bytes, so the catalog passes the download check and is refused
  // only when its version is read, one below the expected number.
  const auto stored = Encipher(PlainCatalog({{"a.assetbundle", FakeMd5(1), 10}}, 20240508));
  ServeRemote(stored, Md5(stored));
  Catalog target;
  Load(target);
  EXPECT_TRUE(target.infos().empty());
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "[error] catalog version failed:version=20240508, expect version=20240509"));
}

TEST_F(CatalogLoadTest, CountZeroFinishesWithNoRows) {
  // An empty catalog is a valid one: it gives no rows, like a failed load, but must not be logged
  // as a missing file.
  const auto stored = Encipher(PlainCatalog({}));
  ServeRemote(stored, Md5(stored));
  Catalog target;
  Load(target);
  EXPECT_TRUE(target.infos().empty());
  EXPECT_FALSE(log.Has(engine::LogLevel::Error, "catalog file not found"));
}

TEST_F(CatalogLoadTest, TruncatedCatalogFinishesEmpty) {
  auto plain = PlainCatalog({{"a.assetbundle", FakeMd5(1), 10}, {"b.assetbundle", FakeMd5(2), 10}});
  // The header is a four-byte version and a four-byte count. Cutting at 6 ends inside the count,
  // cutting at 12 ends just before the first name's length prefix, and cutting one byte off the
  // end breaks the last row after the first has been read in full.
  for (size_t cut : {plain.size() - 1, size_t{12}, size_t{6}}) {
    std::vector<uint8_t> truncated(plain.begin(), plain.begin() + static_cast<long>(cut));
    // The digest is computed after the cut, so the digest check passes and the reader has to find
    // the missing data itself.
    const auto stored = Encipher(truncated);
    server.ClearFaults();
    ServeRemote(stored, Md5(stored));
    Catalog target;
    Load(target);
    EXPECT_TRUE(target.infos().empty()) << cut;
    EXPECT_TRUE(target.infoList().empty());
    EXPECT_TRUE(log.HasPrefix("[error] catalog read failed:")) << cut;
    // Without this, the line logged for one cut would satisfy the check for the next.
    log.Clear();
  }
}

TEST_F(CatalogLoadTest, HugeCountIsRefusedBeforeAnythingIsAllocated) {
  engine::BinaryWriter writer;
  writer.WriteInt32(Catalog::CATALOG_VERSION);
  // The count claims 2147483647 rows, but no row data follows. Reserving space from the count
  // alone would ask for memory on that scale before the first read could fail.
  writer.WriteInt32(0x7fffffff);
  const auto stored = Encipher(writer.bytes());
  ServeRemote(stored, Md5(stored));
  Catalog target;
  Load(target);
  EXPECT_TRUE(target.infos().empty());
  EXPECT_TRUE(log.HasPrefix("[error] catalog read failed:"));
}

TEST_F(CatalogLoadTest, HostileDigestTextIsNotUsedAsAName) {
  const auto remote = CatalogNamed("remote");
  // Joined to the cache folder, this text would name a file "x" one level above it, which is why
  // the check below looks in the writable folder.
  ServeRemote(remote, "../x");
  Catalog target;
  Load(target);
  EXPECT_TRUE(target.isLoadingFinished());
  EXPECT_TRUE(target.infos().empty());
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "[error] catalog digest is not an MD5 text, ignored:../x"));
  EXPECT_FALSE(fs::exists(writable / "x"));
  // The load ends before the catalog is requested, because without a valid digest a download could
  // not be checked. No shipped pair exists here to fall back on.
  EXPECT_EQ(server.CountRequests(kCatalogPath), 0u);
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{});
}

TEST_F(CatalogLoadTest, HostileRowsAreLeftOutAndPositionsStayTrue) {
  // Dependencies name positions in the file, and rows left out still count. Position 4 is
  // "ok/second", although it is the second entry of infos(). Positions 1, 2, 3, 5, 6 and 9 are
  // left out, which gives the six messages expected below.
  const std::vector<RowSpec> rows = {
      {"ok/first.assetbundle", FakeMd5(1), 10, 0, Info::EscryptType::Null, 0, {4}, {5}},
      {"../escape.assetbundle", FakeMd5(2), 10},
      {"/abs.assetbundle", FakeMd5(3), 10},
      {"c:\\win.assetbundle", FakeMd5(4), 10},
      {"ok/second.assetbundle", FakeMd5(5), 10},
      {"ok/lower.assetbundle", "0123456789abcdef0123456789abcdef", 10},
      {"ok/path.assetbundle", "../../../../etc/passwd", 10},
      {"ok/dep.assetbundle", FakeMd5(8), 10, 0, Info::EscryptType::Null, 0, {1, 99, -1}},
      {"ok.folder/nodot", FakeMd5(9), 10},  // a dot in a folder only is a name with an extension
      {"ok/nodot", FakeMd5(10), 10},        // no "." anywhere: no name with its digest, no address
  };
  const auto stored = Encipher(PlainCatalog(rows));
  ServeRemote(stored, Md5(stored));
  Catalog target;
  Load(target);
  EXPECT_EQ(Names(target), (std::vector<std::string>{"ok/first.assetbundle", "ok/second.assetbundle", "ok/dep.assetbundle",
                                                     "ok.folder/nodot"}));
  EXPECT_EQ(log.CountPrefix("[error] catalog row "), 6u);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "[error] catalog row 9 left out: fileName=ok/nodot, md5=" + FakeMd5(10)));
  const Info* first = target.infoList().Find("ok/first.assetbundle");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->depList.size(), 1u);
  EXPECT_EQ(first->depList[0]->fileName, "ok/second.assetbundle");
  EXPECT_TRUE(first->releaseDepList.empty());  // position 5 was left out
  // None of the three positions gives a link: 1 is a row left out, 99 is past the end and -1 is
  // negative.
  EXPECT_TRUE(target.infoList().Find("ok/dep.assetbundle")->depList.empty());
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "[error] catalog dependency 99 of ok/dep.assetbundle is not a row"));
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{Md5(stored)});
}

TEST_F(CatalogLoadTest, OutsideTextInLogLinesHasItsControlCharactersEscaped) {
  // The refused digest sends the load to the shipped pair, so one run logs both outside texts: the
  // digest from the server and the row name from the shipped catalog.
  server.AddFile(kDigestPath, "NOT\nAN MD5");
  const auto remoteRows = Encipher(PlainCatalog({{"a\nLOG ERROR forged.assetbundle", FakeMd5(1), 10}}));
  WriteFile(shipped / "LocalAssets" / "FileSystem.zomt", remoteRows);
  WriteFile(shipped / "LocalAssets" / "FileSystemMd5.zomt", Bytes(Md5(remoteRows)));
  Catalog target;
  Load(target);
  // A lookup that fails logs the name it was given, which is a third way for outside text to reach
  // the log.
  target.FindInfo("x\ry.assetbundle");
  for (const std::string& text : log.texts()) EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "[error] catalog digest is not an MD5 text, ignored:NOT\\nAN MD5"));
  EXPECT_TRUE(log.Has(engine::LogLevel::Error,
                      "[error] catalog row 0 left out: fileName=a\\nLOG ERROR forged.assetbundle, md5=" + FakeMd5(1)));
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "AssetBundleInfoListMgr find failed:x\\ry.assetbundle, "));
}

TEST_F(CatalogLoadTest, DuplicateFileNameKeepsBothInTheListAndLinksOnlyTheSecond) {
  // Both rows named "a" ask for position 2, which is "b". Only the row that keeps the name gets
  // the link.
  const std::vector<RowSpec> rows = {
      {"a.assetbundle", FakeMd5(1), 10, 0, Info::EscryptType::Null, 0, {2}},
      {"a.assetbundle", FakeMd5(2), 20, 0, Info::EscryptType::Null, 0, {2}},
      {"b.assetbundle", FakeMd5(3), 30},
  };
  const auto stored = Encipher(PlainCatalog(rows));
  ServeRemote(stored, Md5(stored));
  Catalog target;
  Load(target);
  ASSERT_EQ(target.infos().size(), 3u);
  // The lookup is keyed by name, so it holds one entry fewer than the list, and the later row has
  // taken the place of the earlier one.
  EXPECT_EQ(target.infoList().size(), 2u);
  EXPECT_EQ(target.infoList().Find("a.assetbundle"), target.infos()[1].get());
  EXPECT_TRUE(target.infos()[0]->depList.empty());
  EXPECT_EQ(target.infos()[1]->depList.size(), 1u);
  EXPECT_EQ(target.infoList().begin()->first, "a.assetbundle");
}

// Rows are linked as they are read where they can be: a row naming a later position waits for the
// end, and a row that a later duplicate replaces loses what it had been given. The positions that
// name no row are told in row order, only for the rows that keep their name.
TEST_F(CatalogLoadTest, LinksMadeWhileReadingMatchOneLinkPassAfterIt) {
  // Row 0 points ahead to 3 and 1, row 1 points back to 0, row 3 replaces row 2 under the name
  // "c", and row 4 points to itself. Positions 50, -2, 77 and 60 name no row.
  const std::vector<RowSpec> rows = {
      {"a.assetbundle", FakeMd5(1), 10, 0, Info::EscryptType::Null, 0, {3, 50}, {1}},
      {"b.assetbundle", FakeMd5(2), 10, 0, Info::EscryptType::Null, 0, {0, -2}},
      {"c.assetbundle", FakeMd5(3), 10, 0, Info::EscryptType::Null, 0, {1, 77}, {0}},
      {"c.assetbundle", FakeMd5(4), 10, 0, Info::EscryptType::Null, 0, {0, 2}},
      {"d.assetbundle", FakeMd5(5), 10, 0, Info::EscryptType::Null, 0, {4, 60}},
  };
  Catalog target;
  target.LoadCatalogBytes(Encipher(PlainCatalog(rows)));
  ASSERT_EQ(target.infos().size(), 5u);
  // No row is left out of this catalog, so an index into infos() is also the row's position in the
  // file.
  const auto row = [&](size_t i) { return target.infos()[i].get(); };
  EXPECT_EQ(row(0)->depList, (std::vector<Info*>{row(3)}));
  EXPECT_EQ(row(0)->releaseDepList, (std::vector<Info*>{row(1)}));
  EXPECT_EQ(row(1)->depList, (std::vector<Info*>{row(0)}));
  EXPECT_TRUE(row(2)->depList.empty());
  EXPECT_TRUE(row(2)->releaseDepList.empty());
  // A position names a row, not a file name, so row 3 links to row 2 even though it has replaced
  // that row in the lookup.
  EXPECT_EQ(row(3)->depList, (std::vector<Info*>{row(0), row(2)}));
  EXPECT_EQ(row(4)->depList, (std::vector<Info*>{row(4)}));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(row(i)->catalog, &target) << i;
  // Position 77 is not reported because it belongs to row 2, which has lost its name. The others
  // follow row order, not the order in which links could be settled.
  EXPECT_EQ(log.texts(engine::LogLevel::Error),
            (std::vector<std::string>{"[error] catalog dependency 50 of a.assetbundle is not a row",
                                      "[error] catalog dependency -2 of b.assetbundle is not a row",
                                      "[error] catalog dependency 60 of d.assetbundle is not a row"}));
}

// A row held past its catalog is left unlinked; the rows no one else holds go with the catalog.
TEST_F(CatalogLoadTest, RowsOutlivingTheirCatalogAreUnlinked) {
  auto target = std::make_unique<Catalog>();
  // The two rows point at each other, so if links owned their targets, holding one row would keep
  // the other alive.
  target->LoadCatalogBytes(Encipher(PlainCatalog({{"a.assetbundle", FakeMd5(1), 10, 0, Info::EscryptType::Null, 0, {1}, {1}},
                                                  {"b.assetbundle", FakeMd5(2), 10, 0, Info::EscryptType::Null, 0, {0}}})));
  ASSERT_EQ(target->infos().size(), 2u);
  std::shared_ptr<Info> held = target->infos()[0];
  // The weak pointer watches the second row without keeping it alive, so its expiry shows that the
  // catalog was the last owner.
  std::weak_ptr<Info> other = target->infos()[1];
  ASSERT_EQ(held->depList.size(), 1u);
  target.reset();
  EXPECT_EQ(held->catalog, nullptr);
  // The row once linked here has been destroyed with the catalog, so a link left in the list would
  // point to freed memory.
  EXPECT_TRUE(held->depList.empty());
  EXPECT_TRUE(held->releaseDepList.empty());
  EXPECT_TRUE(other.expired());
}

TEST_F(CatalogLoadTest, CatalogThatFailsToReadLinksAndTellsNothing) {
  // Row "a" names position -1, which a complete catalog would report. The byte removed below makes
  // the last row fail, and that report must then not appear.
  auto plain = PlainCatalog({{"a.assetbundle", FakeMd5(1), 10, 0, Info::EscryptType::Null, 0, {-1}},
                             {"b.assetbundle", FakeMd5(2), 10, 0, Info::EscryptType::Null, 0, {0}}});
  plain.pop_back();
  Catalog target;
  target.LoadCatalogBytes(Encipher(plain));
  EXPECT_TRUE(target.infos().empty());
  EXPECT_TRUE(target.infoList().empty());
  EXPECT_EQ(log.CountPrefix("[error] catalog dependency"), 0u);
  EXPECT_EQ(log.CountPrefix("[error] catalog read failed:"), 1u);
}

// A catalog large enough to be parsed while it is still being deciphered: a first row longer than a
// deciphered piece, rows linked back and ahead, a row left out, and a truncated copy that fails with
// the offsets of the whole catalog.
class LargeCatalogTest : public CatalogLoadTest {
 protected:
  static std::vector<RowSpec> Rows() {
    std::vector<RowSpec> rows;
    // Position 2999 is the last row, so this link stays open until the whole catalog has been
    // read.
    rows.emplace_back("long/" + std::string(100000, 'n') + ".assetbundle", FakeMd5(0), 1, 0, Info::EscryptType::Null, 0,
                      std::vector<int>{2999});
    for (int i = 1; i < 3000; ++i) {
      std::vector<int> deps;
      // Every third row links one back and one ahead; row 3, for example, gets positions 2 and 4.
      if (i % 3 == 0) deps = {i - 1, i + 1 < 3000 ? i + 1 : 0};
      rows.emplace_back("lobby/bundles/ui/window_" + std::to_string(i) + ".assetbundle", FakeMd5(i), i, i % 18,
                        Info::EscryptType::Null, 0, deps);
    }
    // Row 1500 is left out for its name, and row 1501 then names it along with 1499, so exactly
    // one of those two links survives.
    rows[1500].fileName = "../escape.assetbundle";
    rows[1501].deps = {1500, 1499};
    return rows;
  }
};

TEST_F(LargeCatalogTest, ReadsAsASmallOneDoes) {
  const auto rows = Rows();
  const auto plain = PlainCatalog(rows);
  // Below this size the deciphering worker would not be used, and the test would pass without
  // covering the case it is for.
  ASSERT_GE(plain.size(), Vantor::AssetBundleCatalogDecipher::kWorkerBytes);
  Catalog target;
  target.LoadCatalogBytes(Encipher(plain));
  ASSERT_EQ(target.infos().size(), 2999u);
  EXPECT_EQ(log.texts(engine::LogLevel::Error),
            (std::vector<std::string>{"[error] catalog row 1500 left out: fileName=../escape.assetbundle, md5=" + FakeMd5(1500),
                                      "[error] catalog dependency 1500 of lobby/bundles/ui/window_1501.assetbundle is not a row"}));
  // The list has no entry for row 1500, so the two indexes part there: infos()[1500] is row 1501.
  // The separate counter keeps each entry beside its own spec.
  size_t at = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i == 1500) continue;
    const Info& info = *target.infos()[at++];
    ASSERT_EQ(info.fileName, rows[i].fileName) << i;
    EXPECT_EQ(info.md5, rows[i].md5) << i;
    EXPECT_EQ(info.size, rows[i].size) << i;
    EXPECT_EQ(info.fileType, rows[i].fileType) << i;
    EXPECT_EQ(info.depList.size(), i == 1501 ? 1u : rows[i].deps.size()) << i;  // 1501 names the row left out
  }
  // Row 0 named position 2999, which is now the last entry of the list at index 2998.
  EXPECT_EQ(target.infos()[0]->depList, std::vector<Info*>{target.infos().back().get()});
  EXPECT_EQ(target.infoList().Find("lobby/bundles/ui/window_3.assetbundle")->depList[1]->fileName,
            "lobby/bundles/ui/window_4.assetbundle");
}

TEST_F(LargeCatalogTest, ATruncatedOneFailsWithTheOffsetsOfTheWholeCatalog) {
  auto plain = PlainCatalog(Rows());
  const size_t size = plain.size();
  // The release count takes four bytes and starts at size - 4. With one byte gone, three are left
  // there, which gives the offset and the number in the expected message.
  plain.resize(size - 1);  // into the last row's release count
  Catalog target;
  target.LoadCatalogBytes(Encipher(plain));
  EXPECT_TRUE(target.infos().empty());
  EXPECT_TRUE(target.infoList().empty());
  // The row left out is reported while reading, so its line comes before the failure. The bad
  // dependency of row 1501 is missing from the log because links are reported only once the whole
  // catalog has been read.
  EXPECT_EQ(log.texts(engine::LogLevel::Error),
            (std::vector<std::string>{"[error] catalog row 1500 left out: fileName=../escape.assetbundle, md5=" + FakeMd5(1500),
                                      "[error] catalog read failed:unexpected end of data: 4 bytes needed at offset " +
                                          std::to_string(size - 4) + ", 3 left"}));
}

TEST_F(CatalogLoadTest, SecondLoadLinksRelativeToItsOwnRows) {
  const auto stored = Encipher(PlainCatalog({{"a.assetbundle", FakeMd5(1), 10, 0, Info::EscryptType::Null, 0, {1}},
                                             {"b.assetbundle", FakeMd5(2), 10}}));
  ServeRemote(stored, Md5(stored));
  Catalog target;
  Load(target);
  Load(target);
  // A second load appends its rows to those of the first. Position 1 in the second catalog must
  // therefore mean entry 3 of the list, not entry 1, and the links of the first load stay as they
  // were.
  ASSERT_EQ(target.infos().size(), 4u);
  EXPECT_EQ(target.infos()[2]->depList, std::vector<Info*>{target.infos()[3].get()});
  EXPECT_EQ(target.infos()[0]->depList, std::vector<Info*>{target.infos()[1].get()});
}

TEST_F(CatalogLoadTest, LengthPrefixesOfOneTwoAndThreeBytes) {
  std::vector<RowSpec> rows;
  // The prefix holds seven bits of length per byte: 127 is the largest that fits in one, 128 needs
  // two and 16384, which is 2 to the 14th, needs three.
  for (size_t length : {127u, 128u, 16384u}) {
    // The extension ".assetbundle" is 12 characters long, so the whole name comes to exactly the
    // wanted length.
    std::string name = std::string(length - 12, 'n') + ".assetbundle";
    rows.push_back({name, FakeMd5(static_cast<int>(length)), 1});
  }
  auto plain = PlainCatalog(rows);
  // The offset skips the eight-byte header and the four bytes that come before the name in a row.
  EXPECT_EQ(plain[8 + 4], 0x7F);  // 127 in one byte
  const auto stored = Encipher(plain);
  ServeRemote(stored, Md5(stored));
  Catalog target;
  Load(target);
  ASSERT_EQ(target.infos().size(), 3u);
  EXPECT_EQ(target.infos()[0]->fileName.size(), 127u);
  EXPECT_EQ(target.infos()[1]->fileName.size(), 128u);
  EXPECT_EQ(target.infos()[2]->fileName.size(), 16384u);
}

TEST_F(CatalogLoadTest, FreshInstallMakesTheCacheFolderAndReadsTheShippedList) {
  const auto remote = CatalogNamed("remote");
  ServeRemote(remote, Md5(remote));
  // The spaces around the first name must be trimmed off, since the name is looked up without them
  // below.
  temp.Write("shipped/LocalAssets/filelist.zomt", " a_md5_X.assetbundle \nb_md5_Y.assetbundle\n");
  ASSERT_FALSE(fs::exists(writable / "___Cache"));
  Catalog target;
  Load(target);
  EXPECT_EQ(Names(target), std::vector<std::string>{"remote.assetbundle"});
  EXPECT_TRUE(target.localFileList().count("a_md5_X.assetbundle"));
  EXPECT_TRUE(target.localFileList().count("b_md5_Y.assetbundle"));
  EXPECT_EQ(target.localFileList().size(), 2u);  // the line end after the last name makes no "" name
  EXPECT_TRUE(fs::exists(writable / "___Cache" / Md5(remote)));
  EXPECT_TRUE(target.fileExistCache().inited());
}

TEST_F(CatalogLoadTest, TemporaryFilesAreRemovedAtTheStartAndNeverCountAsCached) {
  const auto remote = CatalogNamed("remote");
  ServeRemote(remote, Md5(remote));
  const std::string a = FakeMd5(10), b = FakeMd5(11), c = FakeMd5(12), kept = FakeMd5(13);
  // The three temporary forms are a digest followed by ".tmp-" and two numbers, "tmp_" and a
  // digest, and the latter with a number as its extension.
  const std::vector<std::string> leftovers = {a + ".tmp-4242-7", "tmp_" + b, "tmp_" + c + ".3"};
  for (const std::string& name : leftovers) WriteFile(writable / "___Cache" / name, Bytes("partial"));
  // Names of no temporary form are left alone, and are not cached files either.
  const std::vector<std::string> strangers = {"tmp_" + a + ".x", a + ".tmp-1", "notes.txt", "tmp_abc"};
  for (const std::string& name : strangers) WriteFile(writable / "___Cache" / name, Bytes("other"));
  WriteFile(writable / "___Cache" / kept, Bytes("kept"));
  Catalog target;
  Load(target);
  std::vector<std::string> expected = strangers;
  expected.push_back(kept);
  expected.push_back(Md5(remote));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(CacheFiles(), expected);
  // Files that are not named by a bare digest stay on disk but do not enter this set, so existing
  // in the folder and counting as cached are different things.
  EXPECT_EQ(target.fileExistCache().names(), (std::unordered_set<std::string>{kept, Md5(remote)}));
}

TEST_F(CatalogLoadTest, AnAtomicWriteLeftoverDoesNotMakeItsBundleCached) {
  const auto bytes = MakeBundle("a", "alpha");
  const auto remote = Encipher(PlainCatalog({{"a.assetbundle", Md5(bytes), static_cast<int>(bytes.size())}}));
  ServeRemote(remote, Md5(remote));
  WriteFile(writable / "___Cache" / Md5(remote), remote);  // the catalog cached under its digest
  Catalog target;
  // Listed before the start removes it, as a second load of the same catalog would list it.
  WriteFile(writable / "___Cache" / (Md5(bytes) + ".tmp-99-1"), bytes);
  // The leftover holds the complete, correct bundle bytes, so its name is all that marks it as
  // unfinished. Taking the digest from the front of the name would count the bundle as cached.
  target.fileExistCache().Init();
  EXPECT_FALSE(target.fileExistCache().names().count(Md5(bytes)));
  Load(target);
  ASSERT_EQ(target.infos().size(), 1u);
  EXPECT_FALSE(target.infos()[0]->IsABExistInDisk());
}

TEST_F(CatalogLoadTest, ARunningDownloadKeepsItsTemporaryFileThroughASecondLoad) {
  const auto bytes = MakeBundle("s", "slow");
  auto info = Row("slow.assetbundle", bytes);
  Serve(*info, bytes);
  // The stall holds the transfer open after ten bytes, so its temporary file is certain to be in
  // use when the second load starts its clean-up.
  server.SetFault(RemotePath(*info), testing_support::Fault::StallAt(10));
  info->DwnloadStart();
  ASSERT_TRUE(RunUntil([&] { return info->webRequest->ReceivedBytes() == 10; }));
  const auto remote = CatalogNamed("remote");
  ServeRemote(remote, Md5(remote));
  // The load runs on the fixture's own catalog, and the file must survive although its name has a
  // form that is removed when it is a leftover.
  Load(*catalog);
  EXPECT_TRUE(fs::exists(TempPath(*info)));
  // The transfer is still stalled here, so it is cancelled before the server goes away.
  info->CancelLoading();
  server.Stop();
}

TEST_F(CatalogLoadTest, ProtectedShippedBundlesAreCopiedIntoTheCache) {
  const auto bundle = MakeBundle("x", "protected");
  const std::string md5 = Md5(bundle);
  const auto stored = Encipher(PlainCatalog({{"x.assetbundle", md5, static_cast<int>(bundle.size()), 0, Info::EscryptType::Xor, 7}}));
  ServeRemote(stored, Md5(stored));
  // The shipped name carries the digest between the base name and the extension, and the same name
  // has to stand in the file list written below.
  const std::string shippedName = "x_md5_" + md5 + ".assetbundle";
  WriteFile(shipped / "LocalAssets" / shippedName, bundle);
  temp.Write("shipped/LocalAssets/filelist.zomt", shippedName);
  Catalog target;
  Load(target);
  // The cached bytes equal the shipped ones, so the copy is made as it is, without undoing the
  // protection.
  EXPECT_EQ(ReadFile(writable / "___Cache" / md5), bundle);
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "CopyFromStreamingAssetToDisk success:" +
                                                  (shipped / "LocalAssets" / shippedName).string() + ", md5=" + md5));
  EXPECT_TRUE(target.infos()[0]->IsABExistInDisk());
}

TEST(CatalogCipher, KnownAnswerOfTheBuiltInKey) {
  std::vector<uint8_t> bytes{0x7d, 0xd8, 0x34, 0x01, 0x00, 0x00, 0x00, 0x00};
  // This overload changes the buffer in place, while DecryptFileReturnNew leaves its input alone,
  // as the last check of this test confirms.
  Vantor::AssetBundleCatalogMgr::DecryptFile(bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xe0, 0xca, 0x65, 0x0c, 0x7c, 0x28, 0xa2, 0xf3}));
  // Applying the cipher to its own output gives the input back, so one function serves both
  // directions, and each call must begin its key stream afresh.
  const std::vector<uint8_t> copy = Vantor::AssetBundleCatalogMgr::DecryptFileReturnNew(bytes);
  EXPECT_EQ(copy, (std::vector<uint8_t>{0x7d, 0xd8, 0x34, 0x01, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(bytes[0], 0xe0);
}

TEST(CatalogNames, ValidatesDigestsAndFileNames) {
  // Only upper-case hexadecimal digits pass, and exactly 32 of them. The last text refused below
  // is 32 bytes long, so it fails on its characters and not on its length.
  EXPECT_TRUE(Catalog::IsValidMd5("0123456789ABCDEF0123456789ABCDEF"));
  // The characters just outside the digit and letter ranges, first, inside and last.
  for (const char* bad : {"0123456789abcdef0123456789abcdef", "../x", "", "0123456789ABCDEF0123456789ABCDE",
                          ":123456789ABCDEF0123456789ABCDEF", "0123456789ABCDEF@123456789ABCDEF",
                          "0123456789ABCDEF0123456789ABCDEG", "0123456789ABCDEF0123456789ABCDE/",
                          "0123456789ABCDEF0123456789ABCD\xc3\x89"})
    EXPECT_FALSE(Catalog::IsValidMd5(bad)) << bad;
  // Dots are refused only as a whole segment "." or "..", so "a..b.ab" and "...ab" are ordinary
  // names. Bytes above the ASCII range pass, which allows names in UTF-8.
  for (const char* good : {"ui/main.assetbundle", "a", ".a.ab", "a..b.ab", "a/.b/...ab", "x/y/z",
                           "lobby/bundles/ui/window_with_a_long_name.assetbundle", "ui/\xe7\xaa\x97\xe5\x8f\xa3.ab"})
    EXPECT_TRUE(Catalog::IsValidFileName(good)) << good;
  // Refused are empty segments, which cover a leading, doubled or trailing slash, as well as "."
  // and ".." segments, backslashes, colons and control characters. Such names could leave the
  // folder they are joined to or break a log line.
  for (const char* bad : {"", "/a.ab", "a/../b.ab", "..", "a\\b.ab", "c:x.ab", "a//b.ab", "./a.ab", "a/", "a/.",
                          "a/..", ".", "/", "a\x01.ab", "a\tb.ab", "a/\x1f",
                          // past the first 32 characters, where a vectorised pass works on its tail
                          "lobby/bundles/ui/window_with_a_long_name:.ab", "lobby/bundles/ui/window_with_a_long_name.a\\",
                          "lobby/bundles/ui/window_with_a_long_name/..", "lobby/bundles/ui/window_with_a_long_name.ab\x1f"})
    EXPECT_FALSE(Catalog::IsValidFileName(bad)) << bad;
}

}  // namespace
}  // namespace bundle_record_test
