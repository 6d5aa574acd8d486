#pragma once
// An exclusive lock on a writable data folder, so that one process at a time owns its caches: the
// lock file "vantor.lock" in the folder, locked for as long as this object lives (the system drops
// it when the process ends, however it ends) and holding the owner's process id for the message of
// the next one. The folder is untrusted: a lock file that is a link or not a regular file is refused.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class DataFolderLock {
 public:
  static constexpr const char* kFileName = "vantor.lock";

  // Locks folder (which must exist) at once, or answers why not in *error: "the data folder <path>
  // is in use by another player (pid N)" when another process holds it.
  static std::unique_ptr<DataFolderLock> Take(const std::filesystem::path& folder, std::string* error);

  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  DataFolderLock(std::filesystem::path folder, int fd) : folder_(std::move(folder)), fd_(fd) {}

  std::filesystem::path folder_;
  int fd_;
};

}  // namespace engine
