#include "Scripts/Oltrave/FileSystem/Downloader/KessaStartDwnloader.h"

#include "engine/io/Log.h"

namespace Vantor {

KessaStartDwnloader::KessaStartDwnloader(KessaStream& stream) : KessaDwnloader(stream) {
  if (!mPackage) {
    engine::Log::Error("KessaStartDwnloader: no default package to download");
    return;
  }
  mMainDownloaderOp = mPackage->DownloadMissing(kParallel, kRetries, kTimeoutSeconds);
}

}  // namespace Vantor
