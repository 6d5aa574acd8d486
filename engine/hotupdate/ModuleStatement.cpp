/*
 * Builds the text that gets signed and writes and reads the small file that carries the signature.
 * Of hashes the code file and joins digest and version into the statement; ReadSignatureFile takes
 * its input line by line through Line and turns the hexadecimal digits back into bytes. Signing
 * and checking must produce the same statement byte for byte, so any change to its wording or
 * digit case invalidates existing signatures.
 */
#include "engine/hotupdate/ModuleStatement.h"

#include <openssl/evp.h>

#include <array>

namespace engine::hotupdate {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kVersionTag = "version ";
constexpr std::string_view kSignatureTag = "ed25519 ";
constexpr size_t kSignatureSize = 64;

std::string Hex(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first: 0xAF gives "a", then "f".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Accepts lowercase digits only, matching what Hex writes; -1 marks anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The text after tag on one line ending in "\n", taken from the front of rest.
std::optional<std::string_view> Line(std::string_view& rest, std::string_view tag) {
  // On failure rest is left as it was. With "version 1.2\n" the tag has 8 characters and the
  // newline is at 11, so the value is the 3 characters "1.2" and 12 characters are removed.
  if (!rest.starts_with(tag)) return std::nullopt;
  size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view value = rest.substr(tag.size(), end - tag.size());
  rest.remove_prefix(end + 1);
  return value;
}

}  // namespace

std::vector<uint8_t> ModuleStatement::Of(std::span<const uint8_t> file, std::string_view version) {
  std::array<uint8_t, 32> digest{};
  unsigned int size = 0;
  EVP_Digest(file.data(), file.size(), digest.data(), &size, EVP_sha256(), nullptr);
  const std::string text = "vantor code file\nsha256 " + Hex(digest) + "\nversion " + std::string(version) + "\n";
  return {text.begin(), text.end()};
}

bool ModuleStatement::IsValidVersion(std::string_view version) {
  if (version.empty() || version.size() > kMaxVersionSize) return false;
  // Refuses blanks and control characters, so a version cannot break the line layout of the
  // statement or the signature file. A file with "\r\n" endings fails here too, as the "\r" stays
  // in the version.
  for (char c : version)
    if (c <= ' ' || c > '~') return false;
  return true;
}

std::string ModuleStatement::WriteSignatureFile(std::string_view version, std::span<const uint8_t> signature) {
  return std::string(kVersionTag) + std::string(version) + "\n" + std::string(kSignatureTag) + Hex(signature) + "\n";
}

std::optional<ModuleStatement::SignatureFile> ModuleStatement::ReadSignatureFile(std::span<const uint8_t> bytes,
                                                                                 std::string* error) {
  auto fail = [error](const char* why) -> std::optional<SignatureFile> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.empty()) return fail("the module has no signature");
  std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::optional<std::string_view> version = Line(rest, kVersionTag);
  if (!version || !IsValidVersion(*version)) return fail("the signature file names no valid version");
  std::optional<std::string_view> hex = Line(rest, kSignatureTag);
  // rest must be empty by now, so anything after the second line makes the file invalid.
  if (!hex || hex->size() != kSignatureSize * 2 || !rest.empty())
    return fail("the signature file holds no signature of 64 bytes");
  SignatureFile out{std::string(*version), {}};
  for (size_t i = 0; i < hex->size(); i += 2) {
    int hi = HexDigit((*hex)[i]), lo = HexDigit((*hex)[i + 1]);
    if (hi < 0 || lo < 0) return fail("the signature file holds no signature of 64 bytes");
    // Two digits make a byte: "9f" gives 9 << 4 | 15, which is 159.
    out.signature.push_back(uint8_t(hi << 4 | lo));
  }
  return out;
}

}  // namespace engine::hotupdate
