/*
 * Stores each preference as a small text file and reads it back from disk on every call, with no
 * cache. Each method that takes a key gets its file from PathOf first and gives up when the key is
 * refused. Integers travel as decimal text through the string methods, and ParseInt decides what
 * counts as a number on the way back.
 */
#include "Scripts/Oltrave/Base/FilePrefs.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/player/Application.h"

namespace Vantor {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool SafeKey(std::string_view key) {
  // The explicit length 4 keeps the NUL in the search set; without it the view would end before
  // that character.
  return key.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
         key.find("..") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> FilePrefs::PathOf(std::string_view key) {
  if (!SafeKey(key)) {
    engine::Log::Error("FilePrefs refused the key \"" + engine::LogSafe(key) +
                       "\": a key must not hold a path separator, \"..\", \":\" or a NUL");
    return std::nullopt;
  }
  return engine::Application::writableFolder().string() + "/___FilePrefs_" + std::string(key);
}

bool FilePrefs::FileHasKey(std::string_view key) {
  auto path = PathOf(key);
  if (!path) return false;
  // The data folder is untrusted: a link there is no key, whatever it points at.
  const int fd = engine::files::OpenOwnFile(*path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string FilePrefs::FildGetKeyString(std::string_view key) {
  auto path = PathOf(key);
  if (!path) return "";
  auto text = engine::files::ReadOwnText(*path);
  if (!text) return "";
  // ParseInt would reject a number that still had the mark in front of it.
  if (text->starts_with(kByteOrderMark)) text->erase(0, kByteOrderMark.size());
  return *text;
}

// A stored -1 reads the same as a failure; FileHasKey tells whether the file is there.
int FilePrefs::FildGetKeyInt(std::string_view key) { return ParseInt(FildGetKeyString(key)).value_or(-1); }

void FilePrefs::FileSetKeyString(std::string_view key, std::string_view s) {
  auto path = PathOf(key);
  if (!path) return;
  if (!engine::files::WriteAtomic(*path, s)) engine::Log::Error("FilePrefs could not write the key " + engine::LogSafe(key));
}

void FilePrefs::FileSetKeyInt(std::string_view key, int v) { FileSetKeyString(key, std::to_string(v)); }

void FilePrefs::FileDeleteKey(std::string_view key) {
  auto path = PathOf(key);
  if (!path) return;
  std::error_code ec;
  // Removing a file that does not exist sets no error, so deleting an absent key is silent.
  std::filesystem::remove(*path, ec);
  if (ec) engine::Log::Error("FilePrefs could not delete the key " + engine::LogSafe(key) + ": " + ec.message());
}

std::optional<int> FilePrefs::ParseInt(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Stops text without digits and a second sign, as in "+-5".
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Digits must run to the end, so "12a" is refused, as is a number too large for 64 bits.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
  const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  if (magnitude > limit) return std::nullopt;
  // Negated in 64 bits, since 2147483648 does not fit an int before the sign is applied.
  return negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
}

}  // namespace Vantor
