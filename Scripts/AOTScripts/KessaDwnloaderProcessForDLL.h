#pragma once
// The launcher's download process: the missing files of the code package "CSharpPackage". At every
// attempt it also assembles the login downloader of the root object from "AOT_txt" (the sound package
// and download tags) and "LoginSyncLoad_txt", and works out the code package's share of both.
#include <memory>
#include <optional>
#include <string>

#include "Scripts/AOTScripts/KessaDwnloaderProcess.h"
#include "engine/kessa/DownloadJob.h"

namespace Vantor {

class KessaDwnloaderProcessForDLL : public KessaDwnloaderProcess {
 public:
  static constexpr int kParallel = 3;
  static constexpr int kRetries = 5;
  static constexpr int kTimeoutSeconds = 60;
  static constexpr int kTagParallel = 30;
  static constexpr int kTagRetries = 3;

  std::shared_ptr<KessaDownloader> CreateDwnloader() override;
  bool IsDwnloadTipWindowNeeded() override { return false; }

 protected:
  // The lost window of the root's window set.
  void OpenFailedWindow() override;
  // Combines dwnloader into the root's login downloader, creating it over dwnloader when none exists.
  void AddToLoginDwnloader(const std::shared_ptr<kessa::DownloadJob>& dwnloader);

 private:
  void AssembleLoginDwnloader();
  void AddAdditionalDownloads(const std::shared_ptr<kessa::Package>& defaultPackage, const std::optional<std::string>& tagText);
  void SetShares(const KessaDownloader& code);
};

}  // namespace Vantor
