/*
 * Computes SHA-256 through OpenSSL's EVP interface and writes it as lower-case hex. One State owns
 * the digest context, which is made ready on construction and again by each FinishHex, so one
 * object can serve several contents in turn. The whole-buffer helpers and the file reader go
 * through the same Update and FinishHex, so equal bytes give equal text however they are split. A
 * moved-from object has no State left and must not be fed or finished.
 */
#include "engine/kessa/ManifestDigest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "engine/io/Files.h"

namespace kessa {

struct ManifestDigest::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  State() { Restart(); }
  ~State() { EVP_MD_CTX_free(ctx); }
  void Restart() { EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr); }
};

ManifestDigest::ManifestDigest() : state_(std::make_unique<State>()) {}
ManifestDigest::~ManifestDigest() = default;
ManifestDigest::ManifestDigest(ManifestDigest&&) noexcept = default;
ManifestDigest& ManifestDigest::operator=(ManifestDigest&&) noexcept = default;

void ManifestDigest::Update(std::span<const uint8_t> bytes) {
  EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

void ManifestDigest::Update(std::string_view bytes) {
  EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

std::string ManifestDigest::FinishHex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->ctx, digest.data(), &length);
  // A finished EVP context takes no more bytes until it is initialised again.
  state_->Restart();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half comes first: byte 0xa7 becomes "a7", and the 32 bytes of a SHA-256 become 64
    // digits.
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0f];
  }
  return hex;
}

std::string ManifestDigest::Sha256Hex(std::span<const uint8_t> bytes) {
  ManifestDigest digest;
  digest.Update(bytes);
  return digest.FinishHex();
}

std::string ManifestDigest::Sha256Hex(std::string_view bytes) {
  ManifestDigest digest;
  digest.Update(bytes);
  return digest.FinishHex();
}

std::optional<std::string> ManifestDigest::FileSha256Hex(const std::filesystem::path& path) {
  // Cached files lie in the data folder: never hashed through a link placed there.
  const int fd = engine::files::OpenOwnFile(path);
  if (fd < 0) return std::nullopt;
  ManifestDigest digest;
  std::array<char, 1 << 16> buffer;
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A signal that interrupts the read is no failure of the file: read again.
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file and a negative count an error; only the error clears ok, so a
    // partly read file yields nullopt and not the digest of its first pieces.
    ok = n >= 0;
    if (n <= 0) break;
    digest.Update(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return digest.FinishHex();
}

bool ManifestDigest::IsSha256Hex(std::string_view text) {
  // Upper-case digits are refused below, so two accepted digests can be compared as plain text.
  if (text.size() != kHexLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace kessa
