#pragma once
// One download with a progress bar and a text line: each attempt asks CreateDwnloader for its
// downloader, a batch makes up to three attempts, and after a failed batch the failure window is
// shown and a new batch starts once it is closed. Subclasses supply the downloader and the windows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/routine/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"

namespace Vantor {

class KessaDownloader;

class KessaDwnloaderProcess : public std::enable_shared_from_this<KessaDwnloaderProcess> {
 public:
  static constexpr int kAttemptsPerBatch = 3;
  static constexpr int kListParallel = 30;
  static constexpr int kListRetries = 3;
  static constexpr int kListTimeoutSeconds = 60;

  int32_t downloadCount = 0;
  float fromPercent = 0;
  float toPercent = 1;
  int64_t displayTotalBytes = 0;
  std::optional<std::string> endMsg;

  virtual ~KessaDwnloaderProcess() = default;

  // The download routine. The process must be held in a shared_ptr: the routine keeps it alive
  // until it ends, whatever becomes of the caller's pointer.
  engine::Routine CoDownload(engine::Ref<engine::Slider> slider, engine::Ref<engine::Label> txtProgress);

  // Adds the bundles of the preload list assetListKey (keys the facade knows) to mainDwnloader.
  void LoadAssetList(const std::shared_ptr<KessaDownloader>& mainDwnloader, const std::string& assetListKey);

  // The attempt's downloader; none (or nothing to download) ends the routine at once.
  virtual std::shared_ptr<KessaDownloader> CreateDwnloader() { return nullptr; }
  virtual bool IsDwnloadTipWindowNeeded() { return false; }

  // "<Color=#FDE6BB>正在同步资源，请稍后：</Color>[37%] 总大小[1.10MB]" for a bar value of 0.3612.
  static std::string ProgressText(float value, int64_t totalBytes);

 protected:
  virtual void OpenFailedWindow() {}

 private:
  static engine::Routine Run(std::shared_ptr<KessaDwnloaderProcess> self, engine::Ref<engine::Slider> slider,
                             engine::Ref<engine::Label> txtProgress);
  engine::Routine ShowTip();
  std::string ClassName() const;
};

}  // namespace Vantor
