#pragma once
// Small text and integer values kept as one plain-text file per key in the writable data folder
// ("___FilePrefs_<key>"). A key that could reach outside that folder is refused like a missing key.
#include <optional>
#include <string>
#include <string_view>

namespace Vantor {

class FilePrefs {
 public:
  static constexpr const char* OVERRIDE_CDN = "OverrideCDN";
  static constexpr const char* HOTFIX_NAME = "HotfixName";
  static constexpr const char* HOTFIX_SHOW = "hotfixShow";

  static bool FileHasKey(std::string_view key);
  // The whole text of the key's file (a byte-order mark dropped); "" on any failure.
  static std::string FildGetKeyString(std::string_view key);
  // The text as a whole number; -1 when it is not one (a missing file included).
  static int FildGetKeyInt(std::string_view key);
  static void FileSetKeyString(std::string_view key, std::string_view s);
  static void FileSetKeyInt(std::string_view key, int v);
  static void FileDeleteKey(std::string_view key);

  // A whole number with optional surrounding white space and one leading sign; nothing when the
  // text is anything else or does not fit 32 bits.
  static std::optional<int> ParseInt(std::string_view text);

 private:
  // The key's file, or nothing (with an error line) for a key holding a path separator, "..", ":"
  // or a NUL.
  static std::optional<std::string> PathOf(std::string_view key);
};

}  // namespace Vantor
