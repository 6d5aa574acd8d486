/*
 * Drives several package downloads as one. The constructor and Combine put a download into the
 * list and hook its completion to OnOperationOver, which raises OnDownloadOver once none is
 * running and at least one has ended. The totals, progress and status are worked out from the list
 * on every call. mBeginning holds the event back while downloads are being started, and
 * mOverRaised keeps it from going out twice for one round.
 */
#include "Scripts/Oltrave/FileSystem/Downloader/KessaDownloader.h"

#include <algorithm>

#include "engine/io/Log.h"

namespace Vantor {

using kessa::OpStatus;

KessaDownloader::KessaDownloader(Operation operation) : mSelf(std::make_shared<KessaDownloader*>(this)) {
  if (!operation) {
    engine::Log::Error("KessaDownloader: constructed without a download");
    return;
  }
  _downloaderOperationList.push_back(operation);
  Watch(operation);
}

// The completion callbacks hold weak pointers to mSelf, so a download that ends after this reset
// finds nothing to report to.
KessaDownloader::~KessaDownloader() { mSelf.reset(); }

int64_t KessaDownloader::TotalDownloadBytes() const {
  int64_t total = 0;
  for (const Operation& op : _downloaderOperationList) total += op->totalBytes();
  return total;
}

int64_t KessaDownloader::CurrentDownloadBytes() const {
  int64_t current = 0;
  for (const Operation& op : _downloaderOperationList) current += op->downloadedBytes();
  return current;
}

float KessaDownloader::Progress() const {
  const int64_t total = TotalDownloadBytes();
  if (total < 1) return 1.0f;
  return static_cast<float>(CurrentDownloadBytes()) / static_cast<float>(total);
}

bool KessaDownloader::IsDone() const {
  return std::all_of(_downloaderOperationList.begin(), _downloaderOperationList.end(),
                     [](const Operation& op) { return op->isDone(); });
}

OpStatus KessaDownloader::GetStatus() const {
  if (_downloaderOperationList.empty()) return OpStatus::None;
  bool failed = false;
  for (const Operation& op : _downloaderOperationList) {
    if (op->status() == OpStatus::Processing) return OpStatus::Processing;
    failed = failed || op->status() == OpStatus::Failed;
  }
  return failed ? OpStatus::Failed : OpStatus::Succeeded;
}

void KessaDownloader::BeginDownload() {
  // A download with nothing to fetch ends inside its Start: the event waits until all are begun.
  mBeginning = true;
  // Walks a copy of the list, so a Combine made from a callback during Start cannot invalidate the
  // loop. Downloads already begun are skipped, which lets a later call start just the newly added
  // ones.
  for (const Operation& op : GetKessaDownloader()) {
    if (op->status() != OpStatus::None) continue;
    mOverRaised = false;  // a new round of downloads gets its own event
    op->Start();
  }
  mBeginning = false;
  // Catches up on downloads that ended inside Start, whose own reports were dropped while
  // mBeginning was set.
  OnOperationOver();
}

void KessaDownloader::PauseDownload() {
  for (const Operation& op : GetKessaDownloader()) op->Pause();
}

void KessaDownloader::ResumeDownload() {
  for (const Operation& op : GetKessaDownloader()) op->Resume();
}

void KessaDownloader::CancelDownload() {
  for (const Operation& op : GetKessaDownloader()) op->Cancel();
}

void KessaDownloader::Combine(const Operation& operation) {
  if (!operation) {
    engine::Log::Error("KessaDownloader Combine: no download given");
    return;
  }
  auto& list = _downloaderOperationList;
  if (std::find(list.begin(), list.end(), operation) != list.end()) return;
  for (const Operation& op : list) {
    if (op->packageName() != operation->packageName()) continue;
    op->Merge(*operation);  // a refusal is logged by the manager
    return;
  }
  if (GetStatus() == OpStatus::Processing && operation->status() == OpStatus::None) operation->Start();
  list.push_back(operation);
  Watch(operation);
}

void KessaDownloader::Combine(const KessaDownloader& other) {
  if (&other == this) return;
  for (const Operation& op : other.GetKessaDownloader()) Combine(op);
}

// A job is shared and may outlive this object, so the callback captures a weak pointer instead of
// this. Its bool is ignored because OnOperationOver reads the status of the jobs itself.
void KessaDownloader::Watch(const Operation& operation) {
  std::weak_ptr<KessaDownloader*> self = mSelf;
  operation->AddCompletion([self](bool) {
    if (auto alive = self.lock()) (*alive)->OnOperationOver();
  });
}

// Every download reports here when it ends; the event goes out when the last running one has ended.
void KessaDownloader::OnOperationOver() {
  if (mBeginning || mOverRaised) return;
  bool failed = false;
  for (const Operation& op : _downloaderOperationList) {
    // If one download fails while a second still runs, the report stops here; when the second
    // succeeds, the event goes out with false.
    if (op->status() == OpStatus::Processing) return;
    failed = failed || op->status() == OpStatus::Failed;
  }
  const bool anyEnded = std::any_of(_downloaderOperationList.begin(), _downloaderOperationList.end(),
                                    [](const Operation& op) { return op->isDone(); });
  if (!anyEnded) return;
  // Set before Invoke, so a report arriving from inside a handler does not raise the event again.
  mOverRaised = true;
  OnDownloadOver.Invoke(!failed);
}

}  // namespace Vantor
