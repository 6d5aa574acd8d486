/*
 * Reads the file from disk anew on each call and keeps no copy in the handle, so repeated calls
 * repeat the read.
 */
#include "engine/kessa/RawFileLoad.h"

#include "engine/io/Files.h"
#include "engine/kessa/ManagerLog.h"

namespace kessa {

bool RawFileLoad::Readable() const { return isValid() && status() == OpStatus::Succeeded; }

std::optional<std::vector<uint8_t>> RawFileLoad::bytes() const {
  if (!Readable()) return std::nullopt;
  auto data = engine::files::ReadOwnBytes(path_);
  // A failed read is only logged: the handle stays succeeded, and a later call tries the disk
  // again.
  if (!data) ManagerLog::Error("raw file " + location() + " cannot be read from " + path_.string());
  return data;
}

std::optional<std::string> RawFileLoad::text() const {
  if (!Readable()) return std::nullopt;
  auto data = engine::files::ReadOwnText(path_);
  if (!data) ManagerLog::Error("raw file " + location() + " cannot be read from " + path_.string());
  return data;
}

}  // namespace kessa
