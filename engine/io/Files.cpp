/*
 * Wraps POSIX and std::filesystem calls as whole-file reads, replacing writes and path queries
 * that report failure by their result. Plain reads go by path and follow links; the "own" reads
 * take a descriptor that OpenOwnFile has checked. A write runs through CreateTemporary, WriteAll,
 * fsync, close and rename, then a folder flush if asked. LeftoverPid parses the names that
 * TemporaryName builds, so the two must change together.
 */
#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "engine/io/Log.h"

namespace engine::files {
namespace fs = std::filesystem;

namespace {

template <class Container>
std::optional<Container> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Container out;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // A stream that cannot seek answers -1 here.
  if (size < 0) return std::nullopt;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(size));
  // An empty file skips the read and gives an empty container; a file that shrank since it was
  // measured makes the read fall short and gives nullopt.
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return std::nullopt;
  return out;
}

// Everything an open file holds; nullopt when a read fails.
template <class Container>
std::optional<Container> ReadAll(int fd) {
  Container out;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal arrived before any byte did, so the read is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.insert(out.end(), buffer, buffer + n);
  }
}

template <class Container>
std::optional<Container> ReadOwn(const fs::path& path) {
  // The check and the read share one descriptor, so a file swapped in at path after the open is
  // not what gets read.
  const int fd = OpenOwnFile(path);
  if (fd < 0) return std::nullopt;
  auto out = ReadAll<Container>(fd);
  ::close(fd);
  return out;
}

bool WriteAll(int fd, const char* data, size_t size) {
  // One write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
  // remaining 6 from data + 4.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadText(const fs::path& path) {
  if (!IsFile(path)) return std::nullopt;
  return ReadAll<std::string>(path);
}

std::optional<std::vector<uint8_t>> ReadBytes(const fs::path& path) {
  if (!IsFile(path)) return std::nullopt;
  return ReadAll<std::vector<uint8_t>>(path);
}

std::optional<std::string> ReadOwnText(const fs::path& path) { return ReadOwn<std::string>(path); }

std::optional<std::vector<uint8_t>> ReadOwnBytes(const fs::path& path) {
  return ReadOwn<std::vector<uint8_t>>(path);
}

int OpenOwnFile(const fs::path& path) {
  // Non-blocking, so a named pipe placed there cannot stall the open; reads of a regular file are
  // not affected.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) Log::Warning("the data file " + LogSafe(path.string()) + " is a link; it is not followed");
    return -1;
  }
  struct stat info {};
  // Asks the descriptor, not the path, so the answer holds for the very file that is read later. A
  // folder opens without error and is turned away here.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

namespace {

// "<name>.tmp-<pid>-<n>" beside path; the name part is cut so the whole stays within the name limit
// whenever the target's own name does.
fs::path TemporaryName(const fs::path& path, unsigned n) {
  const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
  std::string name = path.filename().string();
  // With pid 1234 and n 7 the suffix has 11 bytes, so under a limit of 255 a name of 250 is cut to
  // 244. A name already over the limit stays uncut and fails to open, as the target itself would.
  if (name.size() + suffix.size() > NAME_MAX && name.size() <= NAME_MAX)
    name.resize(NAME_MAX > suffix.size() ? NAME_MAX - suffix.size() : 1);
  return path.parent_path() / (name + suffix);
}

// Creates a temporary file beside path that did not exist before: never one another program placed
// there (a link would have the write land where it points, outside the folder). It takes the
// target's permissions, so a rewrite keeps a private file private.
int CreateTemporary(const fs::path& path, fs::path& tmp) {
  // Shared by all threads, so simultaneous writes to one path get different temporary names.
  static std::atomic<unsigned> counter{0};
  struct stat target {};
  // lstat: a link in the target's place lends nothing, not even the mode, of what it points at.
  const bool replaces = ::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
  for (int attempt = 0; attempt < 16; ++attempt) {
    tmp = TemporaryName(path, counter++);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A taken name moves on to the next number; another error ends the attempts at once.
    if (fd < 0 && errno == EEXIST) continue;
    // The umask trims the mode given to open but not this one. If the mode cannot be set, the
    // write fails rather than go on with other permissions than the target's.
    if (fd >= 0 && replaces && ::fchmod(fd, target.st_mode & 07777) != 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return -1;
    }
    return fd;
  }
  return -1;
}

}  // namespace

bool WriteAtomic(const fs::path& path, std::string_view data, FolderFlush folderFlush) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  fs::path tmp;
  int fd = CreateTemporary(path, tmp);
  // Leaves without removing tmp, which may name a file that someone else made.
  if (fd < 0) return false;
  // The bytes must be on the disk before the rename, or a crash could leave the final name on
  // incomplete content.
  bool ok = WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) fs::remove(tmp, ec);
  // The result of this flush is not passed on: true means the rename succeeded. A bare file name
  // has no parent, so the current folder is flushed.
  if (ok && folderFlush == FolderFlush::Now) SyncFolder(path.has_parent_path() ? path.parent_path() : fs::path("."));
  return ok;
}

namespace {

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id of a name "<name>.tmp-<pid>-<n>"; nullopt for any other name.
std::optional<std::string_view> LeftoverPid(std::string_view name) {
  // Searches from the right because the target's own name may hold the same marks:
  // "a.tmp-1-2.tmp-345-6" gives 345. A name with nothing before ".tmp-" is not ours.
  const size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || !IsDigits(name.substr(dash + 1))) return std::nullopt;
  const std::string_view head = name.substr(0, dash);
  const size_t mark = head.rfind(".tmp-");
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view pid = head.substr(mark + 5);
  if (!IsDigits(pid)) return std::nullopt;
  return pid;
}

}  // namespace

// Does not ask whether the writer still runs, so the caller must own the folder first, as
// DataFolderLock::Take does. A folder that cannot be listed gives 0, and an error midway ends the
// walk with the count so far.
size_t RemoveAtomicWriteLeftovers(const fs::path& folder) {
  const std::string ownPid = std::to_string(::getpid());
  size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto pid = LeftoverPid(name);
    // Another thread of this process may be about to rename its file.
    if (!pid || *pid == ownPid) continue;
    std::error_code statusError;
    const fs::file_status status = fs::symlink_status(it->path(), statusError);
    if (!fs::is_regular_file(status) && !fs::is_symlink(status)) continue;  // a link itself, never its target
    std::error_code removeError;
    removed += fs::remove(it->path(), removeError) ? 1 : 0;
  }
  return removed;
}

bool SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool SyncFileSystem(int fd) { return ::syncfs(fd) == 0; }

bool SyncFileData(int fd) { return ::fdatasync(fd) == 0; }

bool WriteAtomic(const fs::path& path, const std::vector<uint8_t>& data) {
  return WriteAtomic(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::optional<uint64_t> FileSize(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  // On an error the returned size is a huge number, so only ec tells.
  if (ec) return std::nullopt;
  return size;
}

bool RemoveFile(const fs::path& path) {
  std::error_code ec;
  // False also when there was nothing to remove.
  return fs::remove(path, ec);
}

bool CreateFolders(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories answers false for a folder that already exists, so the result comes from
  // looking at the path afterwards.
  return fs::is_directory(path, ec);
}

std::optional<uint64_t> DirtyBytes() {
  std::ifstream in("/proc/meminfo");
  std::string name;
  uint64_t kib = 0;
  std::string unit;
  while (in >> name >> kib) {
    // Takes the rest of the line, or the unit would be read as the next name. "Dirty: 120 kB"
    // answers 122880.
    std::getline(in, unit);
    if (name == "Dirty:") return kib * 1024;
  }
  return std::nullopt;
}

std::optional<uint64_t> FreeSpace(const fs::path& path) {
  std::error_code ec;
  fs::path probe = path;
  while (!probe.empty() && !fs::exists(probe, ec)) probe = probe.parent_path();
  // The walk up ends empty when no part of a relative path exists yet; the current folder then
  // stands in.
  if (probe.empty()) probe = ".";
  auto info = fs::space(probe, ec);
  if (ec) return std::nullopt;
  return info.available;
}

}  // namespace engine::files
