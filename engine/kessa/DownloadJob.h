#pragma once
// A download of a set of a package's files into its cache: so many files at a time, so many
// retries per file (each after a pause: 1 s, doubling up to 30 s), and a time-out (no byte for that
// many seconds fails the attempt). It can be
// begun, paused, resumed and cancelled, can take over the files of another download of the same
// package, counts its bytes in 64 bits and calls its completion callbacks once, with a success
// flag. A routine can wait on it. The package's frame update advances it; between frames the
// network threads keep every slot busy, verify each file and move it into the cache.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/kessa/OpStatus.h"
#include "engine/routine/WaitObject.h"

namespace engine::net {
class HttpClient;
class HttpRequest;
class HttpSlots;
}

namespace kessa {

class Package;

class DownloadJob final : public engine::WaitObject, public std::enable_shared_from_this<DownloadJob> {
 public:
  using Completion = std::function<void(bool succeeded)>;

  // One file to fetch, as the package's manifest names it.
  struct File {
    std::string cacheName;   // name in the cache folder
    std::string serverName;  // name on the content server
    uint64_t size = 0;
    std::string sha256;
  };

  DownloadJob(std::weak_ptr<Package> package, std::string packageName, std::vector<File> files, int parallel,
              int retries, int timeoutSeconds);
  ~DownloadJob() override;
  DownloadJob(const DownloadJob&) = delete;
  DownloadJob& operator=(const DownloadJob&) = delete;

  const std::string& packageName() const { return packageName_; }
  OpStatus status() const { return status_; }
  bool isDone() const { return status_ == OpStatus::Succeeded || status_ == OpStatus::Failed; }
  bool isPaused() const { return paused_; }
  int64_t totalBytes() const { return static_cast<int64_t>(totalBytes_); }
  int64_t downloadedBytes() const;
  // downloaded / total; 1 when there is nothing to download.
  float progress() const;
  size_t totalCount() const { return items_.size(); }
  size_t downloadedCount() const;
  const std::vector<File> files() const;
  // Empty unless the download failed or was cancelled.
  const std::string& error() const { return error_; }
  int parallel() const { return parallel_; }
  int retries() const { return retries_; }
  int timeoutSeconds() const { return timeoutSeconds_; }

  // Begins the download; one with nothing to download succeeds at once.
  void Start();
  // Stops the running transfers (partial files of resumable ones are kept) until Resume.
  void Pause();
  void Resume();
  // Stops everything and fails with "download cancelled".
  void Cancel();
  // Takes over the files of other (same package) that this one does not list yet. Refused, with an
  // error in the manager's log, while this one runs or after it ended; other is left unchanged.
  bool Merge(const DownloadJob& other);
  // Callbacks run once, on the main thread, when the download ends; at once when it already has.
  void AddCompletion(Completion completion);

  bool keepWaiting() override { return !isDone(); }

  // The package's frame update.
  void Update();
  // The package went away: fails the download.
  void Abandon(const std::string& why);

 private:
  enum class ItemState { Waiting, Running, Done, Failed };
  struct Item {
    File file;
    ItemState state = ItemState::Waiting;
    int attempts = 0;
    double retryAt = 0;  // the engine clock's time its next try may start
    bool resume = false;
    uint64_t kept = 0;  // bytes of the partial file when the attempt began
    size_t lane = 0;
    std::string temp;
    std::unique_ptr<engine::net::HttpRequest> request;
    std::string lastError;
  };

  // One network client and this download's share of the parallel count on it.
  struct Lane {
    engine::net::HttpClient* client = nullptr;
    std::shared_ptr<engine::net::HttpSlots> slots;
    uint64_t load = 0;  // bytes still to come of the files sent on it
  };
  // What sending the next file came to.
  enum class Sent { Yes, WaitForRoom, Failed };

  void MakeLanes();
  void StartItems(Package& package);
  Sent StartItem(Package& package, Item& item, uint64_t freeSpace, uint64_t& inFlight, size_t running);
  uint64_t Outstanding(const Item& item) const;
  void Collect(Package& package, Item& item);
  void AttemptFailed(Package& package, Item& item, std::string why, bool keepPartial);
  void StopItem(Package& package, Item& item, bool keepPartial);
  void StopAll(Package* package);
  void Succeed();
  void Fail(std::string error);
  void Finish(bool succeeded);

  std::weak_ptr<Package> package_;
  std::string packageName_;
  std::vector<Item> items_;
  std::vector<Lane> lanes_;
  int parallel_;
  int retries_;
  int timeoutSeconds_;
  uint64_t totalBytes_ = 0;
  OpStatus status_ = OpStatus::None;
  bool paused_ = false;
  std::string error_;
  std::vector<Completion> completions_;
  bool completed_ = false;
};

}  // namespace kessa
