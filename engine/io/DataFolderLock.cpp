#include "engine/io/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "engine/io/Files.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

// Reads errno, so it must be called before close or another system call can overwrite it.
std::string SystemError(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// The process id the holder wrote, or 0 when the file holds none (it may be writing it just now).
long HolderPid(int fd) {
  char text[32] = {};
  ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  long pid = 0;
  // Parsing stops at the newline WritePid adds: "412\n" gives 412. Text that does not begin with a
  // number leaves pid at 0.
  std::from_chars(text, text + n, pid);
  return pid > 0 ? pid : 0;
}

bool WritePid(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n";
  // Without the truncation, "412\n" written over "98765\n" would leave "412\n5\n".
  if (::ftruncate(fd, 0) != 0) return false;
  return ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
}

}  // namespace

std::unique_ptr<DataFolderLock> DataFolderLock::Take(const std::filesystem::path& folder, std::string* error) {
  const std::filesystem::path path = folder / kFileName;
  // No link is followed and nothing is truncated before the lock is ours.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    *error = errno == ELOOP ? "the lock file " + path.string() + " is a link; refusing to use the data folder"
                            : SystemError("cannot open the lock file", path);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *error = "the lock file " + path.string() + " is not a regular file; refusing to use the data folder";
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    const long pid = lockError == EWOULDBLOCK ? HolderPid(fd) : 0;
    ::close(fd);
    errno = lockError;
    *error = lockError == EWOULDBLOCK
                 ? "the data folder " + folder.string() + " is in use by another player (pid " +
                       (pid ? std::to_string(pid) : std::string("unknown")) + ")"
                 : SystemError("cannot lock the data folder", folder);
    return nullptr;
  }
  if (!WritePid(fd)) {
    *error = SystemError("cannot write the lock file", path);
    ::close(fd);
    return nullptr;
  }
  // The folder is ours now: what atomic writes of a killed owner left at its top goes.
  if (const size_t removed = files::RemoveAtomicWriteLeftovers(folder); removed > 0)
    Log::Info("the data folder " + folder.string() + ": " + std::to_string(removed) + " unfinished writes removed");
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(folder, fd));
}

// Closing drops the lock. The file stays in the folder for the next Take to open.
DataFolderLock::~DataFolderLock() { ::close(fd_); }

}  // namespace engine
