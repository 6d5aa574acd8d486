#pragma once
// The preference store: small text and integer values by key, kept in one JSON file in the writable
// data folder and saved atomically after every change.
#include <string>
#include <string_view>

namespace engine {

class Prefs {
 public:
  static bool HasKey(std::string_view key);
  static std::string GetText(std::string_view key, std::string_view fallback = "");
  static int GetInt(std::string_view key, int fallback = 0);
  static void SetText(std::string_view key, std::string_view value);
  static void SetInt(std::string_view key, int value);
  static void DeleteKey(std::string_view key);
  // Forgets what was read, so the next access reads the file of the current writable folder.
  static void Reset();
};

}  // namespace engine
