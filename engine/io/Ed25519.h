#pragma once
// Ed25519 signatures over bytes, with keys as PEM texts (PKCS#8 private keys, SubjectPublicKeyInfo
// public keys). Used to sign content at build time and to check it before it is trusted at run
// time. Nothing here logs: a failure leaves its reason in *error for the caller to log in its own
// words.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Ed25519KeyPair {
  std::string privateKeyPem;
  std::string publicKeyPem;
};

class Ed25519 {
 public:
  static constexpr size_t kSignatureSize = 64;

  // A fresh key pair from the system's random source (for tools and tests).
  static std::optional<Ed25519KeyPair> GenerateKeyPair(std::string* error = nullptr);

  // The public key (PEM) that belongs to a private key (PEM).
  static std::optional<std::string> PublicKeyOf(std::string_view privateKeyPem,
                                                std::string* error = nullptr);

  // The 64 signature bytes of data. Ed25519 is deterministic: same key and data, same signature.
  static std::optional<std::vector<uint8_t>> Sign(std::span<const uint8_t> data,
                                                  std::string_view privateKeyPem,
                                                  std::string* error = nullptr);

  // True only when signature is a valid signature of data under the public key.
  static bool Verify(std::span<const uint8_t> data, std::span<const uint8_t> signature,
                     std::string_view publicKeyPem, std::string* error = nullptr);
};

}  // namespace engine
