/*
 * Checks how addresses, catalog names and folder paths are built from the text resources and the
 * stored preferences. The fixture supplies the channel and the version; a case that needs a cdn
 * list or a preference writes it before the call that reads it. The settings are static, so later
 * calls in a case build on what earlier ones left behind.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/Base/FilePrefs.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/RemoteServices.h"
#include "support/EngineTest.h"

using namespace Vantor;
using testing_support::EngineTest;

namespace {

class FileSystemSettingTest : public EngineTest {
 protected:
  FileSystemSettingTest() {
    temp.Write("resources/channel.txt", "official");
    temp.Write("resources/localversion.txt", "1.2.3");
  }
};

TEST_F(FileSystemSettingTest, BaseIsTheFirstTrimmedPieceAndTheListKeepsEveryPiece) {
  temp.Write("resources/cdn.txt", "  https://a.example/ | https://b.example/ ||");
  FileSystemSetting::SetCDN("ignored");  // overwritten by the first list load
  EXPECT_EQ(FileSystemSetting::GetCDN(), "https://a.example/");
  // The bars cut the text into four pieces; the double bar at the end yields the two empty ones.
  EXPECT_EQ(FileSystemSetting::cdnList(),
            (std::vector<std::string>{"https://a.example/", "https://b.example/", "", ""}));
  EXPECT_TRUE(log.Has("[cdn]init cdn:https://a.example/"));
  EXPECT_EQ(FileSystemSetting::GetAssetUrl(), "https://a.example/asset/");
  EXPECT_EQ(FileSystemSetting::GetMaintainTimeUrl(), "https://a.example/maintaintime/global_maintain_time.txt");
  EXPECT_EQ(FileSystemSetting::GetDefaultApkPatchUrl(), "https://a.example/official/zomt.apk");
}

TEST_F(FileSystemSettingTest, ALeadingBarGivesAnEmptyBase) {
  temp.Write("resources/cdn.txt", "|https://b.example/");
  // The first piece counts even when it is empty: neither the second address nor the default base
  // steps in.
  EXPECT_EQ(FileSystemSetting::GetCDN(), "");
}

TEST_F(FileSystemSettingTest, MissingResourceGivesTheDefaultBase) {
  EXPECT_EQ(FileSystemSetting::GetCDN(), FileSystemSetting::defaultCdnBase);
  EXPECT_EQ(FileSystemSetting::GetCDN().back(), '/');
}

TEST_F(FileSystemSettingTest, OverrideAndHotfixPreferences) {
  temp.Write("resources/cdn.txt", "https://a.example/");
  FilePrefs::FileSetKeyString("OverrideCDN", "https://override.example/");
  FilePrefs::FileSetKeyString("HotfixName", "");
  EXPECT_EQ(FileSystemSetting::GetCDN(), "https://override.example/");
  EXPECT_TRUE(FileSystemSetting::cdnOverrided);
  // The override replaces only the base in use; the list still holds what the resource says.
  EXPECT_EQ(FileSystemSetting::cdnList().front(), "https://a.example/");
  EXPECT_TRUE(log.Has("[cdn]override cdn:https://override.example/"));
  // An empty hot-fix name still appends "." to the catalog names.
  EXPECT_EQ(FileSystemSetting::GetFileSystemNameRuntime(), "official_1.2.3_FileSystem.zomt.");
  // The empty hot-fix name leaves no mark on this name, unlike the one above.
  EXPECT_EQ(FileSystemSetting::GetCatalogFileName(), "catalog_official_1.2.3.json");
}

TEST_F(FileSystemSettingTest, CatalogNamesWithAndWithoutHotfixAndUnsafeNamesRefused) {
  temp.Write("resources/cdn.txt", "https://a.example/");
  EXPECT_EQ(FileSystemSetting::GetFileSystemNameRuntime(), "official_1.2.3_FileSystem.zomt");
  // A set name is appended after a dot, so "fix7" turns the ending ".zomt" into ".zomt.fix7".
  FileSystemSetting::hotfixTbName = "fix7";
  EXPECT_EQ(FileSystemSetting::GetFileSystemNameMd5Runtime(), "official_1.2.3_FileSystemMd5.zomt.fix7");
  // Reset means no name at all, which differs from an empty one: without a name no dot is
  // appended.
  FileSystemSetting::hotfixTbName.reset();
}

TEST_F(FileSystemSettingTest, AHostileHotfixNameNeverReachesAFileName) {
  temp.Write("resources/cdn.txt", "https://a.example/");
  FilePrefs::FileSetKeyString("HotfixName", "../../etc");
  // Called for its side effect: it takes the hot-fix name from the preferences. This one contains
  // path separators, so it is refused and stays unset, and the catalog name below gets no suffix.
  FileSystemSetting::GetCDN();
  EXPECT_FALSE(FileSystemSetting::hotfixTbName.has_value());
  EXPECT_EQ(FileSystemSetting::GetFileSystemNameRuntime(), "official_1.2.3_FileSystem.zomt");
  EXPECT_TRUE(log.HasPrefix("[cdn]hotfix git name refused: "));
}

TEST_F(FileSystemSettingTest, RemoteAddressesWithAndWithoutHotfix) {
  BaseAppSetting::InitCdnUrl();  // no "cdn" yet: an empty address
  // This base has no trailing slash, yet the addresses below have one between host and channel.
  temp.Write("resources/cdn.txt", "http://cdn.example");
  BaseAppSetting::InitCdnUrl();
  RemoteServices plain("official");
  EXPECT_EQ(plain.GetRemoteMainURL("PackageManifest_DefaultPackage.version"),
            "http://cdn.example/official/android/1.2.3/PackageManifest_DefaultPackage.version");
  EXPECT_TRUE(log.Has("http://cdn.example/official/android/1.2.3/"));
  // Here the name extends the version folder, not the file: "1.2.3" becomes "1.2.3.hf2".
  BaseAppSetting::hotfixTbName = "hf2";
  RemoteServices hot("official");
  EXPECT_EQ(hot.GetRemoteMainURL("x.bundle"), "http://cdn.example/official/android/1.2.3.hf2/x.bundle");
  // The fallback is the same address, so a retry through it reaches no second host.
  EXPECT_EQ(hot.GetRemoteFallbackURL("x.bundle"), hot.GetRemoteMainURL("x.bundle"));
  BaseAppSetting::hotfixTbName = "../up";
  RemoteServices refused("official");
  // A refused name gives the same folder as no name, so the request still has a usable address.
  EXPECT_EQ(refused.GetRemoteMainURL("x"), "http://cdn.example/official/android/1.2.3/x");
}

TEST_F(FileSystemSettingTest, FolderBuilders) {
  EXPECT_EQ(FileSystemSetting::GetKessaPkgAssetUrl(), shipped.string() + "/kessu/DefaultPackage/");
  EXPECT_EQ(FileSystemSetting::GetPkgAssetUrl(), shipped.string() + "/LocalAssets/");
  EXPECT_EQ(FileSystemSetting::currentAssetDirFullPath(), temp.path().string() + "/Bundles/");
  // The bundle folder already ends in a slash and the DLL folder brings its own, so the double
  // slash belongs to the expected text.
  EXPECT_EQ(FileSystemSetting::currentAssetDirForDLL(), temp.path().string() + "/Bundles//CSharp");
}

}  // namespace
