/*
 * Turns byte-range header text into checked spans and back. Every parser trims the value, matches
 * its unit prefix in any letter case, cuts the rest at the separators and passes the pieces to
 * Number, which accepts digits only. Resolve answers Whole for text it can't use, while the other
 * two parsers return nullopt. No state is kept between calls.
 */
#include "engine/net/ByteRange.h"

#include <charconv>

namespace engine::net {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole decimal number, digits only (no sign, no spaces).
std::optional<uint64_t> Number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The end check rejects trailing characters, so "12x" fails instead of giving 12; ec reports
  // values beyond 64 bits.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Only s is folded to lower case, so prefix must already be lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string ByteRange::ContentRange(uint64_t total) const {
  return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total);
}

ResolvedRange ByteRange::Resolve(std::string_view header, uint64_t size) {
  using Kind = ResolvedRange::Kind;
  ResolvedRange whole;
  header = Trim(header);
  if (!StartsWithNoCase(header, "bytes=")) return whole;
  std::string_view span = Trim(header.substr(6));
  if (span.find(',') != std::string_view::npos) return whole;
  size_t dash = span.find('-');
  if (dash == std::string_view::npos) return whole;
  std::string_view from = Trim(span.substr(0, dash));
  std::string_view to = Trim(span.substr(dash + 1));

  if (from.empty()) {  // "-N": the last N bytes
    auto suffix = Number(to);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return {Kind::Unsatisfiable, {}};
    // With size 1000, "-300" gives 700 to 999, and "-5000" is cut to the whole file, 0 to 999.
    uint64_t length = *suffix < size ? *suffix : size;
    return {Kind::Partial, {size - length, size - 1}};
  }
  auto first = Number(from);
  if (!first) return whole;
  // An open end such as "500-" becomes the largest value, which the clamp below brings down to
  // size - 1.
  std::optional<uint64_t> last = to.empty() ? std::optional<uint64_t>(UINT64_MAX) : Number(to);
  if (!last || *last < *first) return whole;
  // This also turns away size 0, so size - 1 below can't wrap.
  if (*first >= size) return {Kind::Unsatisfiable, {}};
  return {Kind::Partial, {*first, *last < size ? *last : size - 1}};
}

std::optional<ContentRangeValue> ByteRange::ParseContentRange(std::string_view value) {
  value = Trim(value);
  if (!StartsWithNoCase(value, "bytes ")) return std::nullopt;
  std::string_view span = Trim(value.substr(6));
  size_t dash = span.find('-');
  size_t slash = span.find('/');
  // A slash before the dash would make the length slash - dash - 1 wrap.
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  auto first = Number(span.substr(0, dash));
  auto last = Number(span.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  std::string_view totalText = span.substr(slash + 1);
  ContentRangeValue content{{*first, *last}, -1};
  if (totalText == "*") return content;
  auto total = Number(totalText);
  // The last byte is inclusive, so a total of 100 allows last up to 99. The upper bound keeps the
  // cast from going negative, where -1 means an unknown total.
  if (!total || *total <= *last || *total > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  content.total = static_cast<int64_t>(*total);
  return content;
}

std::optional<uint64_t> ByteRange::ParseUnsatisfiedSize(std::string_view value) {
  value = Trim(value);
  if (!StartsWithNoCase(value, "bytes ")) return std::nullopt;
  std::string_view span = Trim(value.substr(6));
  if (span.substr(0, 2) != "*/") return std::nullopt;
  return Number(span.substr(2));
}

}  // namespace engine::net
