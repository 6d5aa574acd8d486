/*
 * Works out the content-server base on first use and builds addresses, catalog names and asset
 * folders from it and from the application settings. GetCDN triggers the load, which takes the
 * first entry of the built-in list, then lets the stored preference replace it, and also picks up
 * the hot-fix name. The builders compute their result afresh on each call, so a changed setting
 * shows in the next one.
 */
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"

#include <fmt/format.h>

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/Base/FilePrefs.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Log.h"
#include "engine/kessa/NameCheck.h"
#include "engine/player/Application.h"

namespace Vantor {
namespace {

std::string Trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  // Copies the characters, so the list entries outlive the text resource they were cut from.
  return std::string(s);
}

}  // namespace

void FileSystemSetting::LoadCDNList() {
  mCDNList.clear();
  if (auto cdn = engine::BuiltinResources::LoadText("cdn")) {
    std::string_view text = cdn->text();
    size_t start = 0;
    // Splits at each bar and keeps empty pieces: "a | b" has its bar at 2, giving "a", then
    // restarts at 3 and gives "b". The last piece has no bar after it and ends the loop.
    while (true) {
      size_t bar = text.find('|', start);
      mCDNList.push_back(Trim(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
  }
  if (mCDNList.empty()) mCDNList.push_back(defaultCdnBase);
  mCDN = mCDNList.front();
  engine::Log::Info("[cdn]init cdn:" + engine::LogSafe(*mCDN));
  // Must follow the list load, since the override replaces the base chosen there; mCDNList itself
  // keeps the built-in entries.
  if (FilePrefs::FileHasKey(FilePrefs::OVERRIDE_CDN)) {
    mCDN = FilePrefs::FildGetKeyString(FilePrefs::OVERRIDE_CDN);
    cdnOverrided = true;
    engine::Log::Info("[cdn]override cdn:" + engine::LogSafe(*mCDN));
  }
  if (FilePrefs::FileHasKey(FilePrefs::HOTFIX_NAME)) {
    std::string name = FilePrefs::FildGetKeyString(FilePrefs::HOTFIX_NAME);
    // The name becomes part of local catalog file names: an unsafe one is refused.
    if (!name.empty() && !kessa::NameCheck::IsValid(name)) {
      engine::Log::Error("[cdn]hotfix git name refused: " + kessa::NameCheck::Quote(name));
      // Leaves hotfixTbName as it was; the base chosen above stays in force.
      return;
    }
    hotfixTbName = name;
    engine::Log::Info("[cdn]hotfix git name:" + name);
  }
}

std::string FileSystemSetting::GetCDN() {
  // The list doubles as the loaded mark: a load leaves at least one entry, so later calls skip it
  // and a base given to SetCDN afterwards is kept.
  if (mCDNList.empty()) LoadCDNList();
  return mCDN.value_or("");
}

void FileSystemSetting::SetCDN(std::string cdn) { mCDN = std::move(cdn); }

std::string FileSystemSetting::GetAssetUrl() { return GetCDN() + "asset/"; }

std::string FileSystemSetting::GetMaintainTimeUrl() { return GetCDN() + "maintaintime/global_maintain_time.txt"; }

std::string FileSystemSetting::GetDefaultApkPatchUrl() {
  return fmt::format("{0}{1}/{2}", GetCDN(), BaseAppSetting::GetChannelName(), "zomt.apk");
}

// With channel "a", version "1.0" and hot-fix "fix", the runtime name becomes
// "a_1.0_FileSystem.zomt.fix"; with no hot-fix set it ends at ".zomt".
std::string FileSystemSetting::WithHotfix(std::string name) {
  if (hotfixTbName) name += "." + *hotfixTbName;
  return name;
}

std::string FileSystemSetting::GetFileSystemNameRuntime() {
  return WithHotfix(fmt::format("{0}_{1}_{2}", BaseAppSetting::GetChannelName(), BaseAppSetting::GetLocalVersion(),
                                "FileSystem.zomt"));
}

std::string FileSystemSetting::GetFileSystemNameMd5Runtime() {
  return WithHotfix(fmt::format("{0}_{1}_{2}", BaseAppSetting::GetChannelName(), BaseAppSetting::GetLocalVersion(),
                                "FileSystemMd5.zomt"));
}

std::string FileSystemSetting::GetCatalogFileName() {
  return fmt::format("catalog_{0}_{1}.json", BaseAppSetting::GetChannelName(), BaseAppSetting::GetLocalVersion());
}

std::string FileSystemSetting::GetPkgAssetUrl() { return engine::Application::shippedFolder().string() + "/LocalAssets/"; }

std::string FileSystemSetting::GetKessaPkgAssetUrl() {
  return engine::Application::shippedFolder().string() + "/kessu/DefaultPackage/";
}

std::string FileSystemSetting::currentAssetDirFullPath() {
  // A custom project path needs its own trailing "/", because only the fallback adds one.
  return assetProjFullPath.value_or(engine::Application::dataPath().string() + "/") + "Bundles/";
}

std::string FileSystemSetting::currentAssetDirLocalPath() { return assetProjLocalPath + "Bundles/"; }

std::string FileSystemSetting::currentAssetDirForDLL() { return currentAssetDirFullPath() + "/" + assetProjLocalPathForDLL; }

}  // namespace Vantor
