#pragma once
// Several downloads of the package manager (one per package) handled as one: summed 64-bit byte
// counts, one progress, one status, common begin, pause, resume and cancel, and one completion event
// raised once no download of it is running any more. A routine can wait on it until all are done.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/OpStatus.h"
#include "engine/routine/WaitObject.h"

namespace Vantor {

class KessaDownloader : public engine::WaitObject {
 public:
  using Operation = std::shared_ptr<kessa::DownloadJob>;

  // Raised with false when some download failed, else true.
  engine::Event<bool> OnDownloadOver;

  explicit KessaDownloader(Operation operation);
  ~KessaDownloader() override;
  KessaDownloader(const KessaDownloader&) = delete;
  KessaDownloader& operator=(const KessaDownloader&) = delete;

  int64_t TotalDownloadBytes() const;
  int64_t CurrentDownloadBytes() const;
  // current / total; 1 while there is less than a byte to download.
  float Progress() const;
  // Every download has ended (true for none).
  bool IsDone() const;
  // None when empty; processing while any runs; else failed when any failed, else succeeded.
  kessa::OpStatus GetStatus() const;

  void BeginDownload();
  void PauseDownload();
  void ResumeDownload();
  void CancelDownload();

  // A download of a package already held is merged into that package's download (only files it
  // does not list yet); one of a new package is appended, and begun at once while this one runs.
  void Combine(const Operation& operation);
  // Combine of each download of other, in its order; other is left unchanged.
  void Combine(const KessaDownloader& other);
  std::vector<Operation> GetKessaDownloader() const { return _downloaderOperationList; }

  bool keepWaiting() override { return !IsDone(); }

 private:
  void Watch(const Operation& operation);
  void OnOperationOver();

  std::vector<Operation> _downloaderOperationList;
  // What the downloads' completion callbacks reach this object through; gone with it.
  std::shared_ptr<KessaDownloader*> mSelf;
  bool mBeginning = false;
  bool mOverRaised = false;
};

}  // namespace Vantor
