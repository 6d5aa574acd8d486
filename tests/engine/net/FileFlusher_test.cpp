// Verified body files reach the disk before they are moved into place: one flush of the whole file
// system for a batch, or each file's own flush when that fails or when other programs have much
// left to write; the folder is flushed after the move and before the request is seen done. The
// flusher's disk calls are replaced here, so failures can be made and the order watched.
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HttpTestBase.h"
#include "engine/net/FileFlusher.h"
#include "support/FaultServer.h"
#include "support/LogCapture.h"

namespace net_test {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::net::BodyFileCheck;
using engine::net::FileFlusher;
using testing_support::FaultServer;
using testing_support::LogCapture;

constexpr int kFiles = 3;

// The disk as the flusher sees it: every call recorded with what was in place at that moment.
struct FakeDisk {
  bool fileSystemFails = false;
  std::set<std::string> failingFiles;  // body file names whose own flush fails
  std::optional<uint64_t> dirty = 0;
  fs::path temp, cache;

  std::mutex mutex;
  int fileSystemSyncs = 0;
  std::vector<std::string> fileSyncs;  // body file names
  std::set<std::string> flushedAtTemp;  // body files whose bytes were flushed before they moved
  std::vector<size_t> cachedAtFolderSync;  // files in the cache at each flush of its folder

  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }

  static std::string NameOf(int fd) {
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).filename().string();
  }

  FileFlusher::DiskCalls Calls() {
    FileFlusher::DiskCalls calls;
    calls.syncFileSystem = [this](int) {
      std::lock_guard<std::mutex> lock(mutex);
      ++fileSystemSyncs;
      for (const auto& name : Names(temp)) flushedAtTemp.insert(name);
      errno = EIO;
      return !fileSystemFails;
    };
    calls.syncFile = [this](int fd) {
      std::lock_guard<std::mutex> lock(mutex);
      const std::string name = NameOf(fd);
      fileSyncs.push_back(name);
      if (fs::exists(temp / name)) flushedAtTemp.insert(name);
      errno = EIO;
      return failingFiles.count(name) == 0;
    };
    calls.syncFolder = [this](const fs::path&) {
      std::lock_guard<std::mutex> lock(mutex);
      cachedAtFolderSync.push_back(Names(cache).size());
      return true;
    };
    calls.dirtyBytes = [this] { return dirty; };
    return calls;
  }
};

class FileFlusherTest : public HttpTestBase {
 protected:
  void SetUp() override {
    for (int i = 0; i < kFiles; ++i) {
      bytes.push_back(Pattern(20000 + 1000 * static_cast<size_t>(i), static_cast<uint32_t>(i + 1)));
      server.AddFile("/f" + std::to_string(i), bytes.back());
    }
    server.Start();
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "cache");
    disk.temp = dir / "tmp";
    disk.cache = dir / "cache";
  }

  static std::string TempName(int i) { return "f" + std::to_string(i) + ".part"; }
  fs::path Temp(int i) const { return dir / "tmp" / TempName(i); }
  fs::path Target(int i) const { return dir / "cache" / ("f" + std::to_string(i)); }

  // Sends every file on a client of its own flusher and waits until all are done: each moved into
  // the cache once verified, or only flushed where it was written.
  std::vector<std::unique_ptr<HttpRequest>> DownloadAll(bool move = true) {
    auto flusher = std::make_shared<FileFlusher>(disk.Calls());
    HttpClient flushing(flusher);
    std::vector<std::unique_ptr<HttpRequest>> requests;
    for (int i = 0; i < kFiles; ++i) {
      requests.push_back(Fetch(server.Url("/f" + std::to_string(i))));
      requests.back()->SetBodyFile(Temp(i));
      if (move) requests.back()->SetMoveWhenVerified(Target(i), bytes[i].size(), Sha256Of(bytes[i]));
      if (!move) requests.back()->SetFlushBodyFile();
      requests.back()->Send(flushing);
    }
    EXPECT_TRUE(flushing.WaitUntilIdle(10000ms));
    flushing.Pump();
    return requests;
  }

  std::vector<std::string> bytes;
  FaultServer server;
  FakeDisk disk;
};

TEST_F(FileFlusherTest, EachFileIsFlushedOnItsOwnWhenTheFileSystemCannotBeOrOthersLeftMuchToWrite) {
  struct Case {
    const char* name;
    bool fileSystemFails;
    std::optional<uint64_t> dirty;
    bool eachFile;
  } cases[] = {
      {"quiet file system", false, 0, false},
      {"nothing known of others", false, std::nullopt, false},
      {"others left a little", false, 1 << 20, false},
      {"others left a gigabyte", false, uint64_t{1} << 30, true},
      {"file system flush fails", true, 0, true},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < kFiles; ++i) fs::remove(Target(i));
    disk.fileSystemFails = c.fileSystemFails;
    disk.dirty = c.dirty;
    disk.fileSystemSyncs = 0;
    disk.fileSyncs.clear();
    disk.flushedAtTemp.clear();
    disk.cachedAtFolderSync.clear();
    LogCapture log;
    auto requests = DownloadAll();
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(requests[i]->Result(), HttpResult::Success) << c.name << ": " << requests[i]->Error();
      EXPECT_EQ(requests[i]->FileCheck(), BodyFileCheck::Moved) << c.name;
      EXPECT_TRUE(SameBytes(ReadFile(Target(i)), bytes[i])) << c.name;
    }
    std::set<std::string> flushed(disk.fileSyncs.begin(), disk.fileSyncs.end());
    EXPECT_EQ(disk.fileSyncs.size(), c.eachFile ? kFiles : 0u) << c.name;
    EXPECT_EQ(flushed.size(), disk.fileSyncs.size()) << c.name << ": each file flushed once";
    if (c.eachFile && !c.fileSystemFails) {
      EXPECT_EQ(disk.fileSystemSyncs, 0) << c.name;
    }
    if (!c.eachFile) {
      EXPECT_GE(disk.fileSystemSyncs, 1) << c.name;
      EXPECT_LE(disk.fileSystemSyncs, kFiles) << c.name << ": at most one per batch";
    }
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(disk.flushedAtTemp.count(TempName(i)), 1u) << c.name << ": " << i << " flushed before it moved";
    }
    ASSERT_FALSE(disk.cachedAtFolderSync.empty()) << c.name;
    EXPECT_EQ(disk.cachedAtFolderSync.back(), static_cast<size_t>(kFiles)) << c.name;
    const std::string warning = "FileFlusher: cannot flush the file system of " + (dir / "tmp").string() +
                                " (Input/output error); flushing each file of the batch instead";
    EXPECT_EQ(log.Count(warning) > 0, c.fileSystemFails) << c.name << "\n" << log.Dump();
  }
}

// With every flush failing for one file, that file fails and stays where it was written, and the
// others are in place.
TEST_F(FileFlusherTest, AFileWhoseFlushFailsIsNeverMovedIntoPlace) {
  disk.fileSystemFails = true;
  disk.failingFiles = {TempName(1)};
  LogCapture log;
  auto requests = DownloadAll();
  EXPECT_EQ(requests[1]->Result(), HttpResult::DataProcessingError);
  EXPECT_EQ(requests[1]->Error(), "cannot flush " + Temp(1).string() + ": Input/output error");
  EXPECT_NE(requests[1]->FileCheck(), BodyFileCheck::Moved);
  EXPECT_FALSE(fs::exists(Target(1)));
  EXPECT_TRUE(SameBytes(ReadFile(Temp(1)), bytes[1])) << "kept where it was written";
  for (int i : {0, 2}) {
    EXPECT_EQ(requests[i]->FileCheck(), BodyFileCheck::Moved) << i << ": " << requests[i]->Error();
    EXPECT_TRUE(SameBytes(ReadFile(Target(i)), bytes[i])) << i;
  }
}

// A body file asked only to be flushed is on the disk when its request is seen done, and stays where
// it was written; one whose flush fails ends its request with the failure.
TEST_F(FileFlusherTest, AFileAskedOnlyToBeFlushedIsFlushedBeforeItsRequestEnds) {
  for (bool fileSystemFails : {false, true}) {
    disk.fileSystemFails = fileSystemFails;
    disk.failingFiles = {TempName(2)};
    disk.flushedAtTemp.clear();
    auto requests = DownloadAll(/*move=*/false);
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(disk.flushedAtTemp.count(TempName(i)), 1u) << i;
      EXPECT_FALSE(fs::exists(Target(i))) << i;
      EXPECT_EQ(requests[i]->FileCheck(), BodyFileCheck::NotAsked) << i;
      if (fileSystemFails && i == 2) {
        EXPECT_EQ(requests[i]->Result(), HttpResult::DataProcessingError);
        continue;
      }
      EXPECT_EQ(requests[i]->Result(), HttpResult::Success) << i << ": " << requests[i]->Error();
      EXPECT_TRUE(SameBytes(ReadFile(Temp(i)), bytes[i])) << i;
    }
  }
}

// The flusher outlives a client that hands it files. The client's end does not wait for their flush
// and cancels them, so none is moved into the cache after the client is gone.
TEST_F(FileFlusherTest, AClientEndsWithoutWaitingForTheDiskAndNothingMovesAfterIt) {
  std::mutex mutex;
  std::condition_variable changed;
  bool flushing = false, released = false;
  FileFlusher::DiskCalls calls = disk.Calls();
  calls.syncFileSystem = [&](int) {
    std::unique_lock<std::mutex> lock(mutex);
    flushing = true;
    changed.notify_all();
    changed.wait_for(lock, 10s, [&] { return released; });
    return true;
  };
  auto flusher = std::make_shared<FileFlusher>(calls);
  auto request = Fetch(server.Url("/f0"));
  {
    HttpClient leaving(flusher);
    request->SetBodyFile(Temp(0)).SetMoveWhenVerified(Target(0), bytes[0].size(), Sha256Of(bytes[0]));
    request->Send(leaving);
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return flushing; }));
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;  // only now: a client that waited for the flush would not have ended
  }
  changed.notify_all();
  flusher->WaitDone();
  EXPECT_EQ(request->Error(), "HTTP client shut down");
  EXPECT_FALSE(fs::exists(Target(0)));
  EXPECT_TRUE(SameBytes(ReadFile(Temp(0)), bytes[0])) << "left where it was written";
}

}  // namespace
}  // namespace net_test
