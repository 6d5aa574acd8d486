// Each attempt: the code downloader over every missing file of "CSharpPackage"; then, when the
// default package has "AOT_txt", its tags (";"-separated; "sound" stands for the whole sound
// package) and the keys of "LoginSyncLoad_txt" are combined into the root's login downloader, which
// only adds files it does not list yet, so its size stays the same from attempt to attempt; last,
// the code package's share of the combined size.
#include "Scripts/AOTScripts/KessaDwnloaderProcessForDLL.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/Oltrave/Base/PerformanceRecorder.h"
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDownloader.h"
#include "Scripts/Oltrave/FileSystem/Kessa/KessaStream.h"
#include "engine/core/TextAsset.h"
#include "engine/io/Log.h"
#include "engine/kessa/Manager.h"

namespace Vantor {
namespace {

constexpr const char* kTagListKey = "AOT_txt";
constexpr const char* kLoginListKey = "LoginSyncLoad_txt";

// Empty pieces are kept: "a;;b" gives "a", "" and "b", and "a;" gives "a" and "". An empty text
// gives one empty piece, so the result has at least one entry.
std::vector<std::string> SplitKeepingEmpty(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

// Returns null only when the code package is not found, and then the login downloader is left
// untouched. Otherwise each call builds a new code downloader, while the login downloader on the
// root is carried over and extended.
std::shared_ptr<KessaDownloader> KessaDwnloaderProcessForDLL::CreateDwnloader() {
  auto codePackage = kessa::Manager::FindPackage(KessaStream::CSHARP_PACKAGE_NAME);
  if (!codePackage) {
    engine::Log::Error("KessaDwnloaderProcessForDLL: no package CSharpPackage to download");
    return nullptr;
  }
  auto code = std::make_shared<KessaDownloader>(codePackage->DownloadMissing(kParallel, kRetries, kTimeoutSeconds));
  // Has to run before SetShares, which reads the login downloader's total; the other way round,
  // additions made in this attempt would be missing from the share.
  AssembleLoginDwnloader();
  SetShares(*code);
  return code;
}

// Leaving early here does not stop the attempt: CreateDwnloader goes on to SetShares, which works
// with whatever login downloader the root holds, or with none.
void KessaDwnloaderProcessForDLL::AssembleLoginDwnloader() {
  auto defaultPackage = kessa::Manager::defaultPackage();
  if (!defaultPackage || !defaultPackage->HasLocation(kTagListKey)) {
    engine::Log::Info("AOT_txt not exist");
    return;
  }
  PerformanceRecorder::Begin("LoadAssetSync AOT_txt");
  auto handle = defaultPackage->OpenAsset<engine::TextAsset>(kTagListKey);
  PerformanceRecorder::End();
  if (!handle) return;
  PerformanceRecorder::Begin("Additional download");
  engine::Ref<engine::TextAsset> text = handle->As<engine::TextAsset>();
  // The text is copied into the optional, so the handle can be released right after the call. When
  // As yields no text asset there are no tags, yet the login list is still loaded.
  AddAdditionalDownloads(defaultPackage, text ? std::optional<std::string>(text->text()) : std::nullopt);
  handle->Release();
  PerformanceRecorder::End();
}

void KessaDwnloaderProcessForDLL::AddAdditionalDownloads(const std::shared_ptr<kessa::Package>& defaultPackage,
                                                         const std::optional<std::string>& tagText) {
  std::vector<std::string> tags;
  if (tagText) tags = SplitKeepingEmpty(*tagText, ';');
  if (auto sound = std::find(tags.begin(), tags.end(), "sound"); sound != tags.end()) {
    if (auto soundPackage = kessa::Manager::FindPackage(KessaStream::SOUND_PACKAGE_NAME))
      AddToLoginDwnloader(soundPackage->DownloadMissing(kParallel, kRetries, kTimeoutSeconds));
    // Erased even when the sound package was not found, so this entry is not asked for as a tag of
    // the default package. With "sound;base" only "base" is left; with "sound" alone nothing is
    // left and the tag download is skipped.
    tags.erase(sound);
  }
  if (!tags.empty()) AddToLoginDwnloader(defaultPackage->DownloadTags(tags, kTagParallel, kTagRetries, kTimeoutSeconds));
  // Looked up after the additions above, because they may have just created the login downloader
  // that the list's bundles go into.
  GlobalObject* root = GlobalObject::Get();
  if (root && root->loginAssetDwnloader && defaultPackage->HasLocation(kLoginListKey))
    LoadAssetList(root->loginAssetDwnloader, kLoginListKey);
  engine::Log::Info("additional download tags count=" + std::to_string(tags.size()));
}

// For 30 MB of code and 70 MB of login assets, toPercent becomes 0.3 and displayTotalBytes the
// full 100 MB. Without a login downloader only displayTotalBytes is written; toPercent and endMsg
// keep the values they had.
void KessaDwnloaderProcessForDLL::SetShares(const KessaDownloader& code) {
  GlobalObject* root = GlobalObject::Get();
  const int64_t c = code.TotalDownloadBytes();
  if (!root || !root->loginAssetDwnloader) {
    displayTotalBytes = c;
    return;
  }
  const int64_t l = root->loginAssetDwnloader->TotalDownloadBytes();
  endMsg.reset();
  // Nothing to download at all counts as the code package's part being complete.
  toPercent = c + l > 0 ? static_cast<float>(static_cast<double>(c) / static_cast<double>(c + l)) : 1.0f;
  displayTotalBytes = c + l;
  root->dllAssetPercent = toPercent;
  root->dllAssetTotalBytes = c;
}

void KessaDwnloaderProcessForDLL::AddToLoginDwnloader(const std::shared_ptr<kessa::DownloadJob>& dwnloader) {
  GlobalObject* root = GlobalObject::Get();
  if (!root || !dwnloader) {
    engine::Log::Error("KessaDwnloaderProcessForDLL: no root object to hold the login downloader");
    return;
  }
  // Combining keeps the same KessaDownloader object, so pointers to it held elsewhere see the
  // additions too.
  if (root->loginAssetDwnloader) return root->loginAssetDwnloader->Combine(dwnloader);
  root->loginAssetDwnloader = std::make_shared<KessaDownloader>(dwnloader);
}

void KessaDwnloaderProcessForDLL::OpenFailedWindow() {
  GlobalObject* root = GlobalObject::Get();
  NetStateWindow* windows = root ? root->netStateWindow() : nullptr;
  if (windows) windows->ShowNetStateLost();
}

}  // namespace Vantor
