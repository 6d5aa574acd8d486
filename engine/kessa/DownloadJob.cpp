// Flow of a download: Start registers the job with its package, whose frame update calls Update.
// Update first collects the transfers that ended (Collect: the network thread has checked size and
// SHA-256 and moved the file into the cache; otherwise the attempt fails and the file is retried
// from the fallback address until the retries are spent), then sends every waiting file that fits
// on the disk (StartItem: free space checked against it and the files in flight, temporary or
// partial file chosen, request sent). The parallel count is enforced on the network side, split
// over the download clients (lanes), so a finished file's slot is taken by the next file at once,
// not in the next frame. The job ends once every file is in the cache. A file another job is fetching waits for that job; a
// file that reached the cache meanwhile counts as done. Every way out of a transfer (success,
// failure, pause, cancel, destruction) removes its temporary file, except the partial file that a
// resumable file keeps for its next attempt.
#include "engine/kessa/DownloadJob.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/io/Files.h"
#include "engine/kessa/DownloadClients.h"
#include "engine/kessa/ManagerLog.h"
#include "engine/kessa/NameCheck.h"
#include "engine/kessa/Package.h"
#include "engine/kessa/SizeText.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpSlots.h"
#include "engine/player/Time.h"

namespace kessa {
namespace {

uint64_t Remaining(uint64_t size, uint64_t done) { return done >= size ? 0 : size - done; }

// The pause before the next try of a file that failed this many times: 1 s, doubling, at most
// 30 s, so a file listed wrong on the server costs a few downloads a minute, not thousands.
double RetryPause(int failedAttempts) {
  constexpr double kFirst = 1, kLongest = 30;
  const int doublings = std::clamp(failedAttempts - 1, 0, 5);
  return std::min(kLongest, kFirst * double(1 << doublings));
}

}  // namespace

DownloadJob::DownloadJob(std::weak_ptr<Package> package, std::string packageName, std::vector<File> files,
                         int parallel, int retries, int timeoutSeconds)
    : package_(std::move(package)),
      packageName_(std::move(packageName)),
      parallel_(std::max(1, parallel)),
      retries_(std::max(0, retries)),
      timeoutSeconds_(std::max(0, timeoutSeconds)) {
  for (File& file : files) {
    totalBytes_ += file.size;
    Item item;
    item.file = std::move(file);
    items_.push_back(std::move(item));
  }
}

DownloadJob::~DownloadJob() { StopAll(package_.lock().get()); }

int64_t DownloadJob::downloadedBytes() const {
  uint64_t bytes = 0;
  for (const Item& item : items_) {
    if (item.state == ItemState::Done) bytes += item.file.size;
    if (item.state == ItemState::Running && item.request)
      bytes += std::min(item.file.size, item.kept + item.request->ReceivedBytes());
  }
  return static_cast<int64_t>(bytes);
}

float DownloadJob::progress() const {
  if (totalBytes_ == 0) return 1.0f;
  return static_cast<float>(static_cast<double>(downloadedBytes()) / static_cast<double>(totalBytes_));
}

size_t DownloadJob::downloadedCount() const {
  return static_cast<size_t>(std::count_if(items_.begin(), items_.end(),
                                           [](const Item& item) { return item.state == ItemState::Done; }));
}

const std::vector<DownloadJob::File> DownloadJob::files() const {
  std::vector<File> files;
  for (const Item& item : items_) files.push_back(item.file);
  return files;
}

void DownloadJob::Start() {
  if (status_ != OpStatus::None) {
    ManagerLog::Warning(fmt::format("download of package {} was begun already", NameCheck::Quote(packageName_)));
    return;
  }
  auto package = package_.lock();
  if (!package || !package->isAlive()) return Fail("download of package " + NameCheck::Quote(packageName_) + ": the package was removed");
  status_ = OpStatus::Processing;
  package->StartJob(shared_from_this());
  Update();
}

void DownloadJob::Pause() {
  if (status_ != OpStatus::Processing && status_ != OpStatus::None) return;
  paused_ = true;
  auto package = package_.lock();
  for (Item& item : items_) {
    if (item.state == ItemState::Running) StopItem(*package, item, item.resume);
  }
}

void DownloadJob::Resume() {
  if (!paused_) return;
  paused_ = false;
  Update();
}

void DownloadJob::Cancel() {
  if (isDone()) return;
  Fail(fmt::format("download of package {} cancelled", NameCheck::Quote(packageName_)));
}

bool DownloadJob::Merge(const DownloadJob& other) {
  if (other.packageName_ != packageName_) {
    ManagerLog::Error(fmt::format("cannot merge a download of package {} into one of package {}",
                                  NameCheck::Quote(other.packageName_), NameCheck::Quote(packageName_)));
    return false;
  }
  if (status_ != OpStatus::None) {
    ManagerLog::Error(fmt::format("cannot merge into the download of package {}: it is {}",
                                  NameCheck::Quote(packageName_), OpStatusName(status_)));
    return false;
  }
  for (const Item& theirs : other.items_) {
    const bool listed = std::any_of(items_.begin(), items_.end(),
                                    [&](const Item& mine) { return mine.file.cacheName == theirs.file.cacheName; });
    if (listed) continue;
    Item item;
    item.file = theirs.file;
    totalBytes_ += item.file.size;
    items_.push_back(std::move(item));
  }
  return true;
}

void DownloadJob::AddCompletion(Completion completion) {
  if (!completion) return;
  if (completed_) return completion(status_ == OpStatus::Succeeded);
  completions_.push_back(std::move(completion));
}

void DownloadJob::Update() {
  if (status_ != OpStatus::Processing) return;
  auto package = package_.lock();
  if (!package || !package->isAlive()) return Abandon("the package was removed");
  for (Item& item : items_) {
    if (item.state == ItemState::Running) Collect(*package, item);
    if (status_ != OpStatus::Processing) return;
  }
  if (!paused_) StartItems(*package);
  if (status_ != OpStatus::Processing) return;
  const bool allDone = std::all_of(items_.begin(), items_.end(), [](const Item& i) { return i.state == ItemState::Done; });
  if (allDone) Succeed();
}

void DownloadJob::Abandon(const std::string& why) {
  if (isDone()) return;
  Fail(fmt::format("download of package {}: {}", NameCheck::Quote(packageName_), why));
}

void DownloadJob::MakeLanes() {
  const int count = std::min(DownloadClients::kCount, parallel_);
  for (int i = 0; i < count; ++i) {
    Lane lane;
    lane.client = &DownloadClients::At(i);
    lane.slots = std::make_shared<engine::net::HttpSlots>(parallel_ / count + (i < parallel_ % count ? 1 : 0));
    lanes_.push_back(std::move(lane));
  }
}

uint64_t DownloadJob::Outstanding(const Item& item) const {
  const uint64_t received = item.request ? item.request->ReceivedBytes() : 0;
  return Remaining(item.file.size, item.kept + received);
}

void DownloadJob::StartItems(Package& package) {
  if (lanes_.empty()) MakeLanes();
  uint64_t inFlight = 0;
  size_t running = 0;
  for (Lane& lane : lanes_) lane.load = 0;
  for (const Item& item : items_) {
    if (item.state != ItemState::Running) continue;
    const uint64_t outstanding = Outstanding(item);
    lanes_[item.lane].load += outstanding;
    inFlight += outstanding;
    ++running;
  }
  bool prepared = false;
  uint64_t freeSpace = 0;
  const double now = engine::Time::realtimeSinceStartup();
  for (Item& item : items_) {
    if (item.state != ItemState::Waiting || item.retryAt > now) continue;
    if (package.content_.IsCached(item.file.cacheName)) {
      item.state = ItemState::Done;  // another download brought it
      continue;
    }
    if (package.busyFiles_.count(item.file.cacheName)) continue;  // another download is on it
    if (!prepared) {
      prepared = true;
      engine::files::CreateFolders(package.cache_.tempFolder());
      engine::files::CreateFolders(package.cache_.filesFolder());
      freeSpace = package.cache_.FreeSpace().value_or(0);
    }
    if (StartItem(package, item, freeSpace, inFlight, running) != Sent::Yes) return;
    ++running;
  }
}

DownloadJob::Sent DownloadJob::StartItem(Package& package, Item& item, uint64_t freeSpace, uint64_t& inFlight,
                                         size_t running) {
  const PackageCache& cache = package.cache_;
  const auto& remote = package.options_.remote;
  const std::string label = NameCheck::Quote(item.file.serverName);
  if (!remote) return Fail(fmt::format("download of {}: package {} has no remote address provider", label, NameCheck::Quote(packageName_))), Sent::Failed;
  item.resume = item.file.size >= package.options_.resumeThreshold;
  item.temp = (item.resume ? cache.PartialPath(item.file.cacheName) : cache.TempPath(item.file.cacheName)).string();
  if (item.resume && !PackageCache::IsPlainFile(item.temp)) {
    std::error_code ec;
    std::filesystem::remove(item.temp, ec);  // a link or anything but a file: removed itself, never followed
  }
  item.kept = item.resume ? engine::files::FileSize(item.temp).value_or(0) : 0;
  if (item.kept > item.file.size) {
    engine::files::RemoveFile(item.temp);  // longer than the file can be: not a part of it
    item.kept = 0;
  }
  // Room for what this file still needs and what the files in flight have not written yet; while
  // some are in flight (received whole, they may still be on their way into the cache), a file that
  // does not fit waits for them to land.
  const uint64_t own = Remaining(item.file.size, item.kept);
  const uint64_t needed = own + inFlight;
  if (freeSpace < needed) {
    if (running > 0) return Sent::WaitForRoom;
    return Fail(fmt::format("download of {} stopped: not enough free disk space in the cache (needs {}, {} free)",
                            label, SizeText::FormatUnsigned(needed), SizeText::FormatUnsigned(freeSpace))),
           Sent::Failed;
  }
  const std::string url = item.attempts % 2 == 0 ? remote->GetRemoteMainURL(item.file.serverName)
                                                 : remote->GetRemoteFallbackURL(item.file.serverName);
  item.lane = 0;
  for (size_t i = 1; i < lanes_.size(); ++i) {
    if (lanes_[i].load < lanes_[item.lane].load) item.lane = i;
  }
  Lane& lane = lanes_[item.lane];
  item.request = engine::net::HttpRequest::Get(url);
  item.request->SetStallTimeout(timeoutSeconds_)
      .SetMinimumSpeed(package.options_.minBytesPerSecond, package.options_.minSpeedSeconds)
      .SetMoveWhenVerified(cache.FilePath(item.file.cacheName), item.file.size, item.file.sha256)
      .SetSlots(lane.slots);
  if (item.resume) {
    item.request->SetBodyFileResume(item.temp);
  } else {
    item.request->SetBodyFileNew(item.temp);
  }
  item.request->Send(*lane.client);
  item.state = ItemState::Running;
  package.busyFiles_.insert(item.file.cacheName);
  lane.load += own;
  inFlight += own;
  return Sent::Yes;
}

void DownloadJob::Collect(Package& package, Item& item) {
  if (!item.request || !item.request->IsDone()) return;
  const engine::net::HttpRequest& request = *item.request;
  if (request.Result() != engine::net::HttpResult::Success) {
    // A cut transfer leaves a sound beginning to resume from; an error answer leaves nothing of use.
    const bool keep = item.resume && request.Result() != engine::net::HttpResult::ProtocolError;
    return AttemptFailed(package, item, fmt::format("{} ({})", request.Error(), engine::net::HttpResultName(request.Result())), keep);
  }
  switch (request.FileCheck()) {
    case engine::net::BodyFileCheck::Moved:
      break;
    case engine::net::BodyFileCheck::Mismatch:
      return AttemptFailed(package, item,
                           fmt::format("the file arrived with {} bytes and SHA-256 {}, expected {} bytes and {}",
                                       request.FileSize(), request.Sha256(), item.file.size, item.file.sha256),
                           false);
    default:
      return AttemptFailed(package, item, "it cannot be moved into the cache folder", false);
  }
  item.request.reset();
  item.temp.clear();
  item.state = ItemState::Done;
  package.busyFiles_.erase(item.file.cacheName);
  package.content_.MarkCached(item.file.cacheName);
}

void DownloadJob::AttemptFailed(Package& package, Item& item, std::string why, bool keepPartial) {
  StopItem(package, item, keepPartial);
  ++item.attempts;
  item.lastError = std::move(why);
  ManagerLog::Warning(fmt::format("download of {} of package {}: attempt {} failed: {}", NameCheck::Quote(item.file.serverName),
                                  NameCheck::Quote(packageName_), item.attempts, item.lastError));
  if (item.attempts <= retries_) {
    item.retryAt = engine::Time::realtimeSinceStartup() + RetryPause(item.attempts);
    return;
  }
  item.state = ItemState::Failed;
  Fail(fmt::format("download of {} of package {} failed after {} attempts: {}", NameCheck::Quote(item.file.serverName),
                   NameCheck::Quote(packageName_), item.attempts, item.lastError));
}

void DownloadJob::StopItem(Package& package, Item& item, bool keepPartial) {
  if (item.request && !item.request->IsDone()) item.request->Abort();
  item.request.reset();
  if (!item.temp.empty() && !keepPartial) engine::files::RemoveFile(item.temp);
  item.temp.clear();
  if (item.state == ItemState::Running) {
    item.state = ItemState::Waiting;
    package.busyFiles_.erase(item.file.cacheName);
  }
}

void DownloadJob::StopAll(Package* package) {
  for (Item& item : items_) {
    if (item.state != ItemState::Running) continue;
    if (item.request && !item.request->IsDone()) item.request->Abort();
    item.request.reset();
    if (!item.temp.empty() && !item.resume) engine::files::RemoveFile(item.temp);
    item.temp.clear();
    item.state = ItemState::Waiting;
    if (package) package->busyFiles_.erase(item.file.cacheName);
  }
}

void DownloadJob::Succeed() {
  status_ = OpStatus::Succeeded;
  Finish(true);
}

void DownloadJob::Fail(std::string error) {
  StopAll(package_.lock().get());
  ManagerLog::Error(error);
  error_ = std::move(error);
  status_ = OpStatus::Failed;
  Finish(false);
}

void DownloadJob::Finish(bool succeeded) {
  if (completed_) return;
  completed_ = true;
  auto keepAlive = weak_from_this().lock();  // a callback may drop the last reference
  auto completions = std::move(completions_);
  completions_.clear();
  for (auto& completion : completions) {
    try {
      completion(succeeded);
    } catch (const std::exception& e) {
      ManagerLog::Exception(e);  // the other callbacks still run
    }
  }
}

}  // namespace kessa
