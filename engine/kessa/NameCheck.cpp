/*
 * Tests a name against its rules in a fixed order and reports the first one broken; IsValid is the
 * same test reduced to yes or no.
 */
#include "engine/kessa/NameCheck.h"

#include <fmt/format.h>

#include "engine/io/Log.h"

namespace kessa {
namespace {

constexpr size_t kQuoteLength = 64;

// Explicit ranges keep the locale out of it and refuse every non-ASCII byte.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

}  // namespace

bool NameCheck::IsValid(std::string_view name) { return Problem(name).empty(); }

std::string NameCheck::Problem(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name.size() > kMaxLength) return fmt::format("is longer than {} bytes", kMaxLength);
  for (char c : name) {
    if (!IsNameChar(c)) return "holds a character other than letters, digits, \".\", \"_\", \"-\"";
  }
  if (name == ".") return "is \".\"";
  // Single dots pass: "1.0.3" is valid, "a..b" is not.
  if (name.find("..") != std::string_view::npos) return "holds \"..\"";
  return {};
}

std::string NameCheck::Quote(std::string_view name) {
  // Cut before escaping, so the limit counts bytes of the name and not of the escaped text.
  std::string out = "\"" + engine::LogSafe(name.substr(0, kQuoteLength));
  if (name.size() > kQuoteLength) out += "...";
  return out + "\"";
}

}  // namespace kessa
