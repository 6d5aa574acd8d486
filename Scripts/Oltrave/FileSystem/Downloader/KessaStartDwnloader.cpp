/*
 * Fills the inherited download at construction with everything the default package still lacks;
 * without a package it stays null, which the base class counts as finished.
 */
#include "Scripts/Oltrave/FileSystem/Downloader/KessaStartDwnloader.h"

#include "engine/io/Log.h"

namespace Vantor {

KessaStartDwnloader::KessaStartDwnloader(KessaStream& stream) : KessaDwnloader(stream) {
  std::shared_ptr<kessa::Package> package = DefaultPackage();
  if (!package) {
    engine::Log::Error("KessaStartDwnloader: no default package to download");
    return;
  }
  mMainDownloaderOp = package->DownloadMissing(kParallel, kRetries, kTimeoutSeconds);
}

}  // namespace Vantor
