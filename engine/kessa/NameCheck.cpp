/*
 * Tests a name against a small set of characters and renders a refused one for messages. Problem
 * holds the rules and IsValid only asks whether it found one, so the two cannot disagree.
 */
#include "engine/kessa/NameCheck.h"

#include <fmt/format.h>

namespace kessa {
namespace {

constexpr size_t kQuoteLength = 64;

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// Bytes from 0x80 up are negative where char is signed and fail the first test; elsewhere they
// fail the second.
bool IsPrintable(char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; }

}  // namespace

bool NameCheck::IsValid(std::string_view name) { return Problem(name).empty(); }

std::string NameCheck::Problem(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name.size() > kMaxLength) return fmt::format("is longer than {} bytes", kMaxLength);
  for (char c : name) {
    if (!IsNameChar(c)) return "holds a character other than letters, digits, \".\", \"_\", \"-\"";
  }
  if (name == ".") return "is \".\"";
  if (name.find("..") != std::string_view::npos) return "holds \"..\"";
  return {};
}

std::string NameCheck::Quote(std::string_view name) {
  std::string out = "\"";
  for (char c : name.substr(0, kQuoteLength)) {
    if (IsPrintable(c)) {
      out += c;
      continue;
    }
    // Without the cast a negative char would print as a signed number; a newline becomes \x0a.
    out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
  }
  if (name.size() > kQuoteLength) out += "...";
  return out + "\"";
}

}  // namespace kessa
