#include "engine/kessa/CacheCheck.h"

#include <chrono>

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

CacheCheck::Result CacheCheck::RunNow(std::vector<Entry> entries, CheckLevel level) {
  Result result;
  for (const Entry& entry : entries) {
    if (Passes(entry, level)) {
      result.passed.insert(entry.cacheName);
      continue;
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(entry.path, ec)) && fs::remove(entry.path, ec))  // a link itself, not its target
      result.removed.push_back(entry.cacheName);
  }
  return result;
}

}  // namespace kessa
