#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/BundleRecordTest.h"
#include "engine/core/TextAsset.h"
#include "engine/player/Time.h"

namespace bundle_record_test {
namespace {

using Status = Info::EDwnloadStatus;
using Kind = Info::EscryptType;
namespace fs = std::filesystem;

// The last dot of the whole path is used, even when it belongs to a folder: "x.y/file" becomes
// "x_md5_D.y/file". A path with no dot gives an empty string and an error.
TEST(AssetBundleFileInfoNames, FileNameWithMd5PutsTheDigestBeforeTheLastDot) {
  testing_support::LogCapture log;
  Info info;
  info.md5 = "D";
  struct Case {
    const char* fileName;
    const char* expected;
  } cases[] = {{"a/b.ab", "a/b_md5_D.ab"}, {"x.y/file", "x_md5_D.y/file"}, {"ui/a.b.assetbundle", "ui/a.b_md5_D.assetbundle"}};
  for (const Case& c : cases) {
    info.fileName = c.fileName;
    EXPECT_EQ(info.GetFileNameWithMd5(), c.expected) << c.fileName;
  }
  info.fileName = "noext";
  EXPECT_EQ(info.GetFileNameWithMd5(), "");
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "GetFileNameWithMd5 is wrong:noext"));
}

// The order decides when several patterns fit: fish/bundles/fish/ is Fish before fish/bundles/
// makes it Room, and commonlobby is Common although it contains "lobby". The last entry lacks the
// "p/" prefix, so its login folder does not count.
TEST(AssetBundleFileInfoNames, SetFileTypeTakesTheFirstMatchInOrder) {
  using T = Info::FileType;
  struct Case {
    const char* path;
    T type;
  } cases[] = {
      {"p/CSharp/code.assetbundle", T::UpdateDLL},      {"p/login/ui.assetbundle", T::Login},
      {"p/fish/bundles/fish/f1.assetbundle", T::Fish},  {"p/fish/bundles/other.assetbundle", T::Room},
      {"p/qv_room_common_x.assetbundle", T::Room},      {"p/sound/a.assetbundle", T::Sound},
      {"p/loading/a.assetbundle", T::Loading},           {"p/common/lobby/a.assetbundle", T::Common},
      {"p/commonlobby.assetbundle", T::Common},          {"p/lobby/a.assetbundle", T::Lobby},
      {"p/qv_lobby_main.assetbundle", T::Lobby},        {"p/equipment/gun.assetbundle", T::Equipment},
      {"p/other/a.assetbundle", T::Unknown},             {"login/a.assetbundle", T::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(Info::SetFileType(c.path, "p/"), c.type) << c.path;
}

TEST(AssetBundleFileInfoNames, RowReadsBackWhatItWrote) {
  Info out;
  out.index = 7;
  out.fileName = "ui/main.assetbundle";
  out.size = 1234;
  out.md5 = std::string(32, 'A');
  out.fileType = Info::Lobby;
  out.enscryptType = Kind::Xor;
  // Larger than a byte on purpose, so a parameter cut to 8 bits on the way would be noticed.
  out.enscryptParameter = 0x1A5;
  out.depAssetIndexList = {3, 7};
  out.releaseDepAssetIndexList = {1};
  engine::BinaryWriter writer;
  out.Export(writer);
  engine::BinaryReader reader(writer.bytes());
  Info in;
  in.Import(reader);
  // Nothing left over shows that Import reads exactly what Export wrote; otherwise the next row of
  // a catalog would start at the wrong byte.
  EXPECT_EQ(reader.remaining(), 0u);
  EXPECT_EQ(in.index, 7);
  EXPECT_EQ(in.fileName, out.fileName);
  EXPECT_EQ(in.size, 1234);
  EXPECT_EQ(in.md5, out.md5);
  EXPECT_EQ(in.fileType, Info::Lobby);
  EXPECT_EQ(in.enscryptType, Kind::Xor);
  EXPECT_EQ(in.enscryptParameter, 0x1A5);
  EXPECT_EQ(in.depAssetIndexList, (std::vector<int>{3, 7}));
  EXPECT_EQ(in.releaseDepAssetIndexList, (std::vector<int>{1}));
  EXPECT_EQ(in.GetDepIndexListString(), "3;7;");
}

TEST(AssetBundleFileInfoNames, ImportRefusesACountLargerThanTheBytesLeft) {
  engine::BinaryWriter writer;
  // The fields stand in the order Import reads them, up to the dependency count. That count claims
  // 2147483647 entries with no bytes behind it, so Import must throw before it fills the list.
  writer.WriteInt32(0);
  writer.WriteString("a.ab");
  writer.WriteInt32(1);
  writer.WriteString("M");
  writer.WriteByte(0);
  writer.WriteInt32(0);
  writer.WriteInt32(0);
  writer.WriteInt32(0x7fffffff);  // dependency count
  engine::BinaryReader reader(writer.bytes());
  Info in;
  EXPECT_THROW(in.Import(reader), engine::BinaryReadError);
  EXPECT_TRUE(in.depAssetIndexList.empty());
}

TEST(AssetBundleFileInfoNames, ToJsonListsDependenciesInMegabytes) {
  std::vector<std::shared_ptr<Info>> rows;
  for (int i = 0; i < 3; ++i) {
    rows.push_back(std::make_shared<Info>());
    rows.back()->fileName = "r" + std::to_string(i) + ".ab";
    rows.back()->size = 1048576 * (i + 1);
  }
  rows[0]->depAssetIndexList = {1, 2};
  auto json = rows[0]->ToJson(rows);
  // Sizes are in units of 1048576 bytes: the dependencies are 2 and 3, so depSize is 5. The index
  // inside depList is the position in rows, while each row's own index field is still 0. A row
  // without dependencies leaves out depSize and depList altogether.
  EXPECT_EQ(json.dump(),
            R"({"index":0,"fileName":"r0.ab","size":1.0,"md5":"","fileType":0,"enscryptType":0,"enscryptParameter":0,)"
            R"("depSize":5.0,"depList":[{"index":1,"name":"r1.ab","size":2.0},{"index":2,"name":"r2.ab","size":3.0}]})");
  EXPECT_EQ(rows[1]->ToJson(rows).dump(),
            R"({"index":0,"fileName":"r1.ab","size":2.0,"md5":"","fileType":0,"enscryptType":0,"enscryptParameter":0})");
}

TEST(AssetBundleFileInfoNames, ToJsonAddsDependencySizesNearTheLimitWithoutOverflow) {
  std::vector<std::shared_ptr<Info>> rows;
  for (int size : {0, INT32_MAX, INT32_MAX}) {
    rows.push_back(std::make_shared<Info>());
    rows.back()->size = size;
  }
  rows[0]->depAssetIndexList = {1, 2};
  const auto json = rows[0]->ToJson(rows);
  EXPECT_FLOAT_EQ(json["depSize"].get<float>(), 4096.0f);  // 2 * (2^31 - 1) bytes, in megabytes
  EXPECT_FLOAT_EQ(json["depList"][1]["size"].get<float>(), 2048.0f);
}

TEST_F(BundleRecordTest, DownloadVerifiesMovesIntoTheCacheAndOpens) {
  auto stored = MakeBundle("a", "alpha");
  auto info = Row("ui/a.assetbundle", stored);
  Serve(*info, stored);
  ASSERT_NE(info->DwnloadStart(), nullptr);
  EXPECT_EQ(info->dwnloadStatus, Status::Loading);
  ASSERT_TRUE(FinishDownload(*info));
  EXPECT_EQ(info->dwnloadStatus, Status::LoadSuccess);
  EXPECT_TRUE(info->IsOpen());
  EXPECT_EQ(ReadFile(CachePath(*info)), stored);
  EXPECT_FALSE(fs::exists(TempPath(*info)));
  // The record of cached names must learn of the new file, since it was not there when the row was
  // created.
  EXPECT_TRUE(catalog->fileExistCache().names().count(info->md5));
  EXPECT_EQ(info->webRequest, nullptr);
  auto text = info->assetBundle->LoadAsset<engine::TextAsset>("a_txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "alpha");
}

TEST_F(BundleRecordTest, EachSegmentOfTheNameIsPercentEncodedInTheAddress) {
  auto stored = MakeBundle("a", "alpha");
  // A space fails a request, "?" and "#" change what it asks for, "%" and UTF-8 bytes must be escaped.
  auto info = Row("ui/a b?c#d%e\xc3\xa9~x-y/z.assetbundle", stored);
  EXPECT_EQ(info->GetRemoteUrl(), Vantor::FileSystemSetting::GetAssetUrl() + "ui/a%20b%3Fc%23d%25e%C3%A9~x-y/z_md5_" +
                                      info->md5 + ".assetbundle");
  Serve(*info, stored);
  ASSERT_NE(info->DwnloadStart(), nullptr);
  ASSERT_TRUE(FinishDownload(*info));
  EXPECT_EQ(info->dwnloadStatus, Status::LoadSuccess) << info->errorMsg;
  EXPECT_TRUE(info->IsOpen());
}

TEST_F(BundleRecordTest, WrongDigestFailsDeletesTheTemporaryFileAndRetrySendsANewRequest) {
  auto stored = MakeBundle("a", "alpha");
  auto info = Row("ui/a.assetbundle", stored);
  Serve(*info, stored);
  testing_support::Fault corrupt;
  corrupt.corruptAt = 40;
  // Only the first answer is damaged, so the retry gets good bytes.
  corrupt.times = 1;
  server.SetFault(RemotePath(*info), corrupt);
  info->DwnloadStart();
  ASSERT_TRUE(FinishDownload(*info));
  EXPECT_EQ(info->dwnloadStatus, Status::LoadFailed);
  EXPECT_EQ(info->errorMsg.rfind("[AssetBundleFileInfo]dwnload file failed MD5 not equal:net", 0), 0u) << info->errorMsg;
  EXPECT_NE(info->errorMsg.find(", espect=" + info->md5), std::string::npos);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, info->errorMsg));
  EXPECT_FALSE(fs::exists(TempPath(*info)));
  EXPECT_FALSE(fs::exists(CachePath(*info)));
  EXPECT_EQ(info->webRequest, nullptr);

  // Retry starts the new request itself and uses up one of the five tries, so no second
  // DwnloadStart is needed.
  info->Retry();
  EXPECT_EQ(info->retryCount, 4);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "retry start: leftCount=4, ui/a.assetbundle"));
  ASSERT_NE(info->webRequest, nullptr);
  ASSERT_TRUE(FinishDownload(*info));
  EXPECT_EQ(info->dwnloadStatus, Status::LoadSuccess);
  EXPECT_TRUE(info->IsOpen());
  EXPECT_EQ(server.CountRequests(RemotePath(*info)), 2u);
}

// The row is never given to the server, so the request ends in 404. The size in the message is the
// row's expected size, as nothing was received.
TEST_F(BundleRecordTest, HttpErrorNamesTheAddressSizeAndError) {
  auto stored = MakeBundle("a", "alpha");
  auto info = Row("ui/a.assetbundle", stored);  // not served: 404
  info->DwnloadStart();
  ASSERT_TRUE(FinishDownload(*info));
  EXPECT_EQ(info->dwnloadStatus, Status::LoadFailed);
  const std::string expected = "[AssetBundleFileInfo]dwnload failed:" + server.Url(RemotePath(*info)) +
                               ", size=" + std::to_string(stored.size()) + ", HTTP status 404";
  EXPECT_EQ(info->errorMsg, expected);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, expected));
}

// Two separate conditions hold Retry back: the first call finds no failure, and the second finds a
// failure but no tries left. Neither sends a request, and the first leaves the counter at 5.
TEST_F(BundleRecordTest, RetryDoesNothingWithoutAFailureOrRetriesLeft) {
  auto stored = MakeBundle("a", "alpha");
  auto info = Row("ui/a.assetbundle", stored);
  info->Retry();
  EXPECT_EQ(info->retryCount, 5);
  EXPECT_EQ(info->webRequest, nullptr);
  info->dwnloadStatus = Status::LoadFailed;
  info->retryCount = 0;
  info->Retry();
  EXPECT_EQ(info->webRequest, nullptr);
}

TEST_F(BundleRecordTest, CachedFileThatDoesNotOpenIsDeletedAndDownloadedAgain) {
  auto stored = MakeBundle("a", "alpha");
  auto info = Row("ui/a.assetbundle", stored);
  Serve(*info, stored);
  WriteFile(CachePath(*info), Bytes("not a bundle"));
  // The file was written behind the record's back, so the record is built anew to include it.
  catalog->fileExistCache().Init();
  info->LoadAllDependencies();
  EXPECT_FALSE(info->IsOpen());
  EXPECT_EQ(info->dwnloadStatus, Status::LoadFailed);
  EXPECT_EQ(info->errorMsg, "[AssetBundleFileInfo]LoadFromFile failed:ui/a.assetbundle");
  // Deleting the broken file is what lets the retry download; left in place it would be taken for
  // a cached copy and fail again.
  EXPECT_FALSE(fs::exists(CachePath(*info)));
  EXPECT_FALSE(info->IsABExistInDisk());
  // The counter goes up for an attempt to open that fails as well, so the successful retry brings
  // it to 2.
  EXPECT_EQ(Info::profilerAssetBundleLoadedCount, 1);

  info->Retry();
  ASSERT_NE(info->webRequest, nullptr);
  ASSERT_TRUE(FinishDownload(*info));
  EXPECT_TRUE(info->IsOpen());
  EXPECT_EQ(Info::profilerAssetBundleLoadedCount, 2);
}

TEST_F(BundleRecordTest, AWholeCachedFileThatDoesNotOpenStays) {
  auto bytes = MakeBundle("a", "alpha");
  // A kind without an opener, sharing its file with a row that opens it.
  auto des = Row("des.assetbundle", bytes, Kind::Des);
  auto plain = Row("plain.assetbundle", bytes);
  WriteFile(CachePath(*des), bytes);
  catalog->fileExistCache().Init();
  des->LoadAllDependencies();
  EXPECT_FALSE(des->IsOpen());
  EXPECT_EQ(des->dwnloadStatus, Status::LoadFailed);
  EXPECT_EQ(des->errorMsg, "[AssetBundleFileInfo]LoadFromFile failed:des.assetbundle");
  EXPECT_EQ(ReadFile(CachePath(*des)), bytes);
  EXPECT_TRUE(des->IsABExistInDisk());
  plain->LoadAllDependencies();
  EXPECT_TRUE(plain->IsOpen());
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(BundleRecordTest, ADownloadedBundleThatNothingOpensIsFetchedOnceAndKept) {
  auto bytes = MakeBundle("d", "des");
  auto info = Row("des.assetbundle", bytes, Kind::Des);
  Serve(*info, bytes);
  auto task = info->LoadAsync();
  ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }));
  EXPECT_EQ(task.Result(), nullptr);
  EXPECT_EQ(server.CountRequests(RemotePath(*info)), 1u);
  EXPECT_EQ(info->errorMsg, "[AssetBundleFileInfo]LoadFromFile failed:des.assetbundle");
  EXPECT_EQ(ReadFile(CachePath(*info)), bytes);
  // It failed once: no retry can open it.
  EXPECT_EQ(Info::profilerAssetBundleLoadedCount, 1);
  EXPECT_EQ(log.CountPrefix("retry start:"), 0u);
}

// Equal digests mean one cache path for both rows. Whichever download ends second finds the file
// already there and must still count that as success.
TEST_F(BundleRecordTest, TwoRowsOfOneDigestBothSucceed) {
  auto stored = MakeBundle("a", "alpha");
  auto first = Row("ui/a.assetbundle", stored);
  auto second = Row("ui/copy.assetbundle", stored);
  Serve(*first, stored);
  Serve(*second, stored);
  first->DwnloadStart();
  second->DwnloadStart();
  ASSERT_TRUE(RunUntil([&] {
    first->DwnloadUpdate();
    second->DwnloadUpdate();
    return first->dwnloadStatus != Status::Loading && second->dwnloadStatus != Status::Loading;
  }));
  EXPECT_EQ(first->dwnloadStatus, Status::LoadSuccess) << first->errorMsg;
  EXPECT_EQ(second->dwnloadStatus, Status::LoadSuccess) << second->errorMsg;
  EXPECT_EQ(ReadFile(CachePath(*first)), stored);
}

// Another program's link at the temporary name is replaced, never written through.
TEST_F(BundleRecordTest, ALinkAtTheTemporaryNameIsNotWrittenThrough) {
  auto stored = MakeBundle("a", "alpha");
  auto info = Row("ui/a.assetbundle", stored);
  Serve(*info, stored);
  testing_support::TempDir outside;
  const fs::path target = outside.Write("target", "untouched");
  // The link takes the temporary name before the download starts, so its folder has to be made by
  // hand.
  fs::create_directories(TempPath(*info).parent_path());
  fs::create_symlink(target, TempPath(*info));
  info->DwnloadStart();
  ASSERT_TRUE(RunUntil([&] {
    info->DwnloadUpdate();
    return info->dwnloadStatus != Status::Loading;
  }));
  EXPECT_EQ(info->dwnloadStatus, Status::LoadSuccess) << info->errorMsg;
  EXPECT_EQ(ReadFile(CachePath(*info)), stored);
  EXPECT_EQ(ReadFile(target), Bytes("untouched"));
}

TEST_F(BundleRecordTest, OpensByProtectionKind) {
  auto plain = MakeBundle("p", "plain");
  std::vector<uint8_t> offset(100 + plain.size(), 0x55);
  // The bundle begins after 100 bytes of filler, and the row's parameter tells how many to skip.
  std::copy(plain.begin(), plain.end(), offset.begin() + 100);
  std::vector<uint8_t> xored = plain;
  for (uint8_t& b : xored) b ^= 0xA5;
  // Each row's digest belongs to the bytes as stored, protection included. 0x3A5 has the low byte
  // 0xA5, the value the bytes were XORed with. The Des row holds a plain bundle and still must not
  // open.
  struct Case {
    const char* name;
    std::vector<uint8_t> stored;
    Kind kind;
    int parameter;
    bool opens;
  } cases[] = {
      {"null.ab", plain, Kind::Null, 0, true},
      {"offset.ab", offset, Kind::Offset, 100, true},
      {"xor.ab", xored, Kind::Xor, 0x3A5, true},  // the low 8 bits are the key
      {"des.ab", plain, Kind::Des, 0, false},
  };
  for (Case& c : cases) {
    auto info = Row(c.name, c.stored, c.kind, c.parameter);
    WriteFile(CachePath(*info), c.stored);
    info->LoadAllDependencies();
    ASSERT_EQ(info->IsOpen(), c.opens) << c.name;
    if (!c.opens) {
      EXPECT_EQ(info->errorMsg, std::string("[AssetBundleFileInfo]LoadFromFile failed:") + c.name);
      continue;
    }
    auto text = info->assetBundle->LoadAsset<engine::TextAsset>("p_txt");
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(text->text(), "plain");
    // Only the Xor kind reads through a stream that undoes the XOR; the others leave the stream
    // null.
    EXPECT_EQ(c.kind == Kind::Xor, info->stream != nullptr);
  }
  // Four attempts to open, the failed Des one included.
  EXPECT_EQ(Info::profilerAssetBundleLoadedCount, 4);
}

TEST_F(BundleRecordTest, ShippedXorBundleIsFetchedIntoTheCacheAndOpenedThroughTheStream) {
  auto plain = MakeBundle("s", "shipped");
  std::vector<uint8_t> xored = plain;
  for (uint8_t& b : xored) b ^= 0x5C;
  auto info = Row("ui/shipped.assetbundle", xored, Kind::Xor, 0x5C);
  WriteFile(shipped / "LocalAssets" / info->fileNameWithMd5, xored);
  catalog->GetLocalFileList().insert(info->fileNameWithMd5);
  EXPECT_TRUE(info->IsAssetNeedDwnload());
  info->LoadAllDependencies();
  ASSERT_NE(info->webRequest, nullptr);
  EXPECT_EQ(info->webRequest->Url().rfind("file://", 0), 0u);
  ASSERT_TRUE(FinishDownload(*info));
  EXPECT_EQ(info->dwnloadStatus, Status::LoadSuccess) << info->errorMsg;
  EXPECT_EQ(ReadFile(CachePath(*info)), xored);  // kept protected in the cache
  ASSERT_TRUE(info->IsOpen());
  ASSERT_NE(info->stream, nullptr);
  EXPECT_EQ(info->stream->Name(), CachePath(*info).string());
  EXPECT_EQ(info->assetBundle->LoadAsset<engine::TextAsset>("s_txt")->text(), "shipped");
  EXPECT_EQ(server.Requests().size(), 0u);
}

// A plain shipped bundle needs no copy: DwnloadStart returns null, reports success at once, and
// the bundle opens from where it was shipped.
TEST_F(BundleRecordTest, ShippedPlainBundleOpensInPlace) {
  auto plain = MakeBundle("s", "shipped");
  auto info = Row("ui/plain.assetbundle", plain);
  WriteFile(shipped / "LocalAssets" / info->fileNameWithMd5, plain);
  catalog->GetLocalFileList().insert(info->fileNameWithMd5);
  EXPECT_FALSE(info->IsAssetNeedDwnload());
  EXPECT_EQ(info->DwnloadStart(), nullptr);
  EXPECT_EQ(info->dwnloadStatus, Status::LoadSuccess);
  info->LoadAllDependencies();
  EXPECT_TRUE(info->IsOpen());
  EXPECT_FALSE(fs::exists(CachePath(*info)));
}

TEST_F(BundleRecordTest, PercentCountsOwnAndDependencyBytes) {
  auto own = Row("own.ab", std::vector<uint8_t>(100, 1));
  auto big = Row("big.ab", Bytes(std::string(300, 'b')));
  auto done = Row("done.ab", Bytes(std::string(100, 'd')));
  own->depList = {big.get(), done.get()};
  testing_support::Fault stall;
  // The answer stops after 150 of 300 bytes, which holds the progress still while it is measured.
  // The two rows without a running request count with their full size.
  stall.stallAt = 150;
  server.AddFile(RemotePath(*big), std::string(300, 'b'));
  server.SetFault(RemotePath(*big), stall);
  big->DwnloadStart();
  ASSERT_TRUE(RunUntil([&] { return big->webRequest->ReceivedBytes() == 150; }));
  EXPECT_FLOAT_EQ(own->percent(), 0.7f);  // (100 + 150 + 100) / 500
  big->CancelLoading();
  server.Stop();
}

// With a size of 0 and no dependencies the share would be 0 / 0, so the result has to be fixed at
// 1.
TEST_F(BundleRecordTest, PercentIsOneWithNothingToLoad) {
  auto empty = Row("empty.ab", {});
  EXPECT_FLOAT_EQ(empty->percent(), 1.0f);
}

TEST_F(BundleRecordTest, LoadSyncOpensCachedFilesWithoutWaiting) {
  auto depBytes = MakeBundle("d", "dep");
  auto ownBytes = MakeBundle("o", "own");
  auto dep = Row("dep.ab", depBytes);
  auto own = Row("own.ab", ownBytes);
  own->depList = {dep.get()};
  WriteFile(CachePath(*dep), depBytes);
  WriteFile(CachePath(*own), ownBytes);
  // With no time allowed to wait, entering the waiting loop at all would log its time-out.
  const float allowed = Vantor::FileSystemSetting::abDownloadWaitTimeForSync;
  Vantor::FileSystemSetting::abDownloadWaitTimeForSync = -1;
  engine::LoadedBundle* bundle = own->LoadSync();
  // Put back before the checks, since a failing ASSERT leaves the test and would keep -1 for the
  // tests after it.
  Vantor::FileSystemSetting::abDownloadWaitTimeForSync = allowed;
  EXPECT_FALSE(log.HasPrefix("LoadSync failed")) << log.Dump();
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(dep->IsOpen());
}

TEST_F(BundleRecordTest, LoadSyncWaitsForDownloadsAndStopsAtTheFirstFailure) {
  auto depBytes = MakeBundle("d", "dep");
  auto ownBytes = MakeBundle("o", "own");
  auto dep = Row("dep.ab", depBytes);
  auto own = Row("own.ab", ownBytes);
  own->depList = {dep.get()};
  Serve(*dep, depBytes);
  Serve(*own, ownBytes);
  ASSERT_NE(own->LoadSync(), nullptr);
  EXPECT_TRUE(dep->IsOpen());

  // This row is not served, so its request fails with an error and LoadSync returns null at once;
  // the time-out message must not appear.
  auto missing = Row("missing.ab", MakeBundle("m", "m"));
  EXPECT_EQ(missing->LoadSync(), nullptr);
  EXPECT_EQ(missing->dwnloadStatus, Status::LoadFailed);
  EXPECT_FALSE(log.HasPrefix("LoadSync failed"));
}

TEST_F(BundleRecordTest, LoadSyncTimeOutNamesTenSeconds) {
  auto stored = MakeBundle("a", "alpha");
  auto info = Row("slow.ab", stored);
  Serve(*info, stored);
  testing_support::Fault slow;
  // The answer takes 2 seconds and the wait allows 0.2, so LoadSync gives up while the request is
  // still running. Unload then has to drop that request and set the status back to Null.
  slow.delayMs = 2000;
  server.SetFault(RemotePath(*info), slow);
  Vantor::FileSystemSetting::abDownloadWaitTimeForSync = 0.2f;
  EXPECT_EQ(info->LoadSync(), nullptr);
  Vantor::FileSystemSetting::abDownloadWaitTimeForSync = 120.0f;
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "LoadSync failed: use time more then 10 seconds, slow.ab"));
  info->Unload();
  EXPECT_EQ(info->dwnloadStatus, Status::Null);
}

TEST_F(BundleRecordTest, LoadAsyncRetriesADependencyThatAlwaysFailsFiveTimes) {
  auto ownBytes = MakeBundle("o", "own");
  auto own = Row("own.ab", ownBytes);
  auto dep = Row("dep.ab", MakeBundle("d", "dep"));  // never served
  own->depList = {dep.get()};
  Serve(*own, ownBytes);
  auto task = own->LoadAsync();
  ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }));
  // One first request and five retries make six. The row's own bundle still opens, so a dependency
  // that has used up its tries does not stop the load.
  EXPECT_EQ(server.CountRequests(RemotePath(*dep)), 6u);
  EXPECT_EQ(dep->retryCount, 0);
  EXPECT_EQ(log.CountPrefix("retry start: leftCount="), 5u);
  EXPECT_TRUE(own->IsOpen());
  EXPECT_EQ(task.Result(), own->assetBundle.get());
}

TEST_F(BundleRecordTest, LoadAsyncRetriesADependencyThatFailsOnceAndFinishesOpen) {
  auto ownBytes = MakeBundle("o", "own");
  auto depBytes = MakeBundle("d", "dep");
  auto own = Row("own.ab", ownBytes);
  auto dep = Row("dep.ab", depBytes);
  own->depList = {dep.get()};
  Serve(*own, ownBytes);
  Serve(*dep, depBytes);
  testing_support::Fault once;
  once.status = 503;
  // One failure costs one retry: the counter goes from 5 to 4 and the server sees two requests.
  once.times = 1;
  server.SetFault(RemotePath(*dep), once);
  auto task = own->LoadAsync();
  ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }));
  ASSERT_NE(task.Result(), nullptr);
  EXPECT_TRUE(dep->IsOpen());
  EXPECT_EQ(dep->retryCount, 4);
  EXPECT_EQ(server.CountRequests(RemotePath(*dep)), 2u);
}

// Waiting has to end on a failure too, not just when the bundle is open, or a routine that yields
// on this row would never go on.
TEST_F(BundleRecordTest, KeepWaitingEndsOnAFailure) {
  auto info = Row("missing.ab", MakeBundle("m", "m"));
  info->LoadAllDependencies();
  EXPECT_TRUE(info->keepWaiting());
  ASSERT_TRUE(RunUntil([&] { return !info->keepWaiting(); }));
  EXPECT_EQ(info->dwnloadStatus, Status::LoadFailed);
  EXPECT_FALSE(info->IsOpen());
}

TEST_F(BundleRecordTest, UnloadAsyncThenCancelReleaseAndUnload) {
  auto stored = MakeBundle("a", "alpha");
  auto info = Row("a.ab", stored);
  WriteFile(CachePath(*info), stored);
  info->LoadAllDependencies();
  engine::Ref<engine::TextAsset> text = info->assetBundle->LoadAsset<engine::TextAsset>("a_txt");
  ASSERT_TRUE(text);
  // The row counts as closed at once, but its assets live until the operation completes. Calling
  // Unload in between completes it on the spot, and the asset reference turns empty.
  auto op = info->UnloadAsync();
  ASSERT_NE(op, nullptr);
  EXPECT_FALSE(info->IsOpen());
  EXPECT_TRUE(text);  // the unload completes in a later frame
  info->Unload();     // forces it
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(text);
  EXPECT_EQ(info->unloadOperation, nullptr);

  info->LoadAllDependencies();
  ASSERT_TRUE(info->IsOpen());
  // Set by hand, as a spread release would do. CancelRelease clears the flag and finishes the
  // pending unload; the row stays closed but can be loaded again.
  info->isWaitingRelease = true;
  info->UnloadAsync();
  info->CancelRelease();
  EXPECT_FALSE(info->isWaitingRelease);
  EXPECT_EQ(info->unloadOperation, nullptr);
  EXPECT_FALSE(info->IsOpen());
  EXPECT_NE(info->LoadSync(), nullptr);
}

TEST_F(BundleRecordTest, WriteSyncReplacesTheFileAndRefusesARangeOutside) {
  auto bytes = Bytes("0123456789");
  // The numbers are a start and a length: 5 bytes from position 2 give "23456". The later call
  // asks for 8 + 5 = 13 of 10 bytes, so it is refused and the file written before stays as it was.
  EXPECT_TRUE(Info::WriteSync("ABC", 2, 5, bytes));
  EXPECT_EQ(ReadFile(writable / "___Cache" / "ABC"), Bytes("23456"));
  EXPECT_FALSE(Info::WriteSync("ABC", 8, 5, bytes));
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "[AssetBundleFileInfo]File write to disk failed:" +
                                                   (writable / "___Cache" / "ABC").string()));
  EXPECT_EQ(ReadFile(writable / "___Cache" / "ABC"), Bytes("23456"));
}

}  // namespace
}  // namespace bundle_record_test
