#include "engine/kessa/CacheCheck.h"

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <utility>

#include "engine/io/Files.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/PackageCache.h"

namespace kessa {
namespace fs = std::filesystem;

CacheCheck::CacheCheck(std::vector<Entry> entries, CheckLevel level)
    : work_(std::async(std::launch::async, &CacheCheck::RunNow, std::move(entries), level)) {}

CacheCheck::~CacheCheck() {
  if (work_.valid()) work_.wait();
}

bool CacheCheck::finished() const {
  return !work_.valid() || work_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

CacheCheck::Result CacheCheck::Take() {
  if (!work_.valid()) return {};
  return work_.get();
}

bool CacheCheck::Passes(const Entry& entry, CheckLevel level) {
  if (!PackageCache::IsPlainFile(entry.path)) return false;  // a link or anything but a file is missing
  if (level == CheckLevel::Low) return true;
  auto size = engine::files::FileSize(entry.path);
  if (!size || *size != entry.size) return false;
  if (level == CheckLevel::Middle) return true;
  auto digest = ManifestDigest::FileSha256Hex(entry.path);
  return digest && *digest == entry.sha256;
}

namespace {

// The file a path names (a link itself, not its target); nullopt when there is none.
std::optional<std::pair<dev_t, ino_t>> Identity(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

}  // namespace

CacheCheck::Result CacheCheck::RunNow(std::vector<Entry> entries, CheckLevel level) {
  Result result;
  for (const Entry& entry : entries) {
    const auto checked = Identity(entry.path);
    if (Passes(entry, level)) {
      result.passed.insert(entry.cacheName);
      continue;
    }
    // A download may have moved a verified file in while the old one was being checked: only the
    // file that failed is deleted.
    if (!checked || Identity(entry.path) != checked) continue;
    std::error_code ec;
    if (fs::remove(entry.path, ec)) result.removed.push_back(entry.cacheName);
  }
  return result;
}

}  // namespace kessa
