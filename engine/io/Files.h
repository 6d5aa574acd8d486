#pragma once
// File helpers of the platform: whole-file reads, atomic writes (temporary file, flush, rename) and
// a few path operations. Failures return false or nullopt; callers log with their own context.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::files {

std::optional<std::string> ReadText(const std::filesystem::path& path);
std::optional<std::vector<uint8_t>> ReadBytes(const std::filesystem::path& path);

// Reads of the files this system keeps in the writable data folder, which other programs may write:
// a link in place of such a file is never followed (its target is neither opened nor read). It reads
// as an absent file, with one warning naming it. Anything but a regular file reads as absent too.
std::optional<std::string> ReadOwnText(const std::filesystem::path& path);
std::optional<std::vector<uint8_t>> ReadOwnBytes(const std::filesystem::path& path);
// The same open for a caller that reads the file itself: a read-only descriptor (the caller closes
// it), or -1.
int OpenOwnFile(const std::filesystem::path& path);

// Writes to a new "<path>.tmp-<pid>-<n>" (the name cut to fit the name limit when the target's does),
// flushes it to disk, then renames it over path, so a reader (or a process killed half-way) never
// sees a partial file. A replaced file keeps its permissions. Creates missing parent folders. The
// folder is flushed too unless the caller writes several files there and flushes it once after.
enum class FolderFlush { Now, ByCaller };
bool WriteAtomic(const std::filesystem::path& path, std::string_view data,
                 FolderFlush folderFlush = FolderFlush::Now);
bool WriteAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& data);

// Removes, in folder only (never below it), what atomic writes of ended processes left behind:
// files and links named exactly "<name>.tmp-<pid>-<n>", but for this process's own. For the owner
// of the folder when it starts (no other process writes there). Answers the number removed.
size_t RemoveAtomicWriteLeftovers(const std::filesystem::path& folder);

bool Exists(const std::filesystem::path& path);
bool IsFile(const std::filesystem::path& path);
std::optional<uint64_t> FileSize(const std::filesystem::path& path);
bool RemoveFile(const std::filesystem::path& path);
bool CreateFolders(const std::filesystem::path& path);
// Flushes a folder's entries to the disk, so that a rename into it survives a crash.
bool SyncFolder(const std::filesystem::path& folder);
// Flushes every written byte and entry of the file system holding this open file or folder in one
// go: cheaper than a flush per file when many were written. False also when an earlier write-back
// on that file system failed unseen, so the caller cannot tell which file it was.
bool SyncFileSystem(int fd);
// Flushes one open file's bytes (and the size and blocks that reach them) to the disk.
bool SyncFileData(int fd);

// Bytes that programs have written and the system has not yet started writing to any disk (nullopt
// when it does not tell).
std::optional<uint64_t> DirtyBytes();

// Free bytes on the file system holding path (or its nearest existing parent).
std::optional<uint64_t> FreeSpace(const std::filesystem::path& path);

}  // namespace engine::files
