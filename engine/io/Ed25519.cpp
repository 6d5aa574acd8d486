/*
 * Parses PEM texts into OpenSSL keys and signs or verifies bytes with them; keys are parsed anew
 * for each call and not kept. Sign, Verify and PublicKeyOf all go through ReadKey first, which
 * refuses other algorithms, so the code after it can count on an Ed25519 key. OpenSSL objects sit
 * in unique_ptrs with matching free functions, which lets any early return release them. Failures
 * pass through SetError, which also empties OpenSSL's error queue for the thread.
 */
#include "engine/io/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
#include <memory>

namespace engine {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Records why an operation failed; the caller returns its empty result right after.
void SetError(std::string* error, std::string_view reason) {
  ERR_clear_error();  // leave no stale entries for the next OpenSSL user on this thread
  // error may be null when the caller wants only the result.
  if (error) *error = std::string(reason);
}

// Refuses to prompt for a pass phrase: an encrypted key is simply not readable here.
int NoPassPhrase(char*, int, int, void*) { return -1; }

// The BIO reads the caller's text in place without copying it, so the text must outlive the BIO.
// OpenSSL takes the length as an int, hence the limit before the cast.
BioPtr ReadOnlyBio(std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

enum class KeyKind { Private, Public };

KeyPtr ReadKey(std::string_view pem, KeyKind kind, std::string* error) {
  const std::string what = kind == KeyKind::Private ? "private key" : "public key";
  BioPtr bio = ReadOnlyBio(pem);
  if (!bio) {
    SetError(error, what + " text is too large");
    return nullptr;
  }
  KeyPtr key(kind == KeyKind::Private
                 ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassPhrase, nullptr)
                 : PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassPhrase, nullptr));
  if (!key) {
    SetError(error, what + " is not a readable PEM key");
    return nullptr;
  }
  // The PEM readers accept other algorithms too: an RSA key parses without error and is turned
  // away here.
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    SetError(error, what + " is not an Ed25519 key");
    return nullptr;
  }
  return key;
}

// BIO_get_mem_data points into memory the BIO owns, so the bytes are copied out before the
// caller's BIO is freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  if (size <= 0 || !data) return {};
  return std::string(data, static_cast<size_t>(size));
}

std::optional<std::string> PrivatePem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // The null cipher means the private key is written unencrypted, which is also the form ReadKey
  // can read back without a pass phrase.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return std::nullopt;
  return BioText(bio.get());
}

std::optional<std::string> PublicPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) return std::nullopt;
  return BioText(bio.get());
}

}  // namespace

std::optional<Ed25519KeyPair> Ed25519::GenerateKeyPair(std::string* error) {
  // The two nulls select OpenSSL's default library context and default properties.
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) {
    SetError(error, "Ed25519 key generation failed");
    return std::nullopt;
  }
  std::optional<std::string> privatePem = PrivatePem(key.get());
  std::optional<std::string> publicPem = PublicPem(key.get());
  // Both texts are needed: a pair with only one half is never returned.
  if (!privatePem || !publicPem) {
    SetError(error, "Ed25519 key could not be written as PEM");
    return std::nullopt;
  }
  return Ed25519KeyPair{std::move(*privatePem), std::move(*publicPem)};
}

std::optional<std::string> Ed25519::PublicKeyOf(std::string_view privateKeyPem,
                                                std::string* error) {
  KeyPtr key = ReadKey(privateKeyPem, KeyKind::Private, error);
  if (!key) return std::nullopt;
  // An Ed25519 private key object also carries its public half, so it can go straight to
  // PublicPem.
  std::optional<std::string> pem = PublicPem(key.get());
  if (!pem) SetError(error, "Ed25519 public key could not be written as PEM");
  return pem;
}

std::optional<std::vector<uint8_t>> Ed25519::Sign(std::span<const uint8_t> data,
                                                  std::string_view privateKeyPem,
                                                  std::string* error) {
  KeyPtr key = ReadKey(privateKeyPem, KeyKind::Private, error);
  if (!key) return std::nullopt;
  DigestContextPtr ctx(EVP_MD_CTX_new());
  // The digest argument stays null because Ed25519 does its own hashing and OpenSSL rejects a
  // named digest. For the same reason the data goes in whole through the one-shot EVP_DigestSign,
  // not piece by piece.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    SetError(error, "Ed25519 signing could not start");
    return std::nullopt;
  }
  std::vector<uint8_t> signature(kSignatureSize);
  size_t length = signature.size();
  // length goes in as the room in the buffer and comes back as the bytes written, so it is checked
  // again afterwards.
  if (EVP_DigestSign(ctx.get(), signature.data(), &length, data.data(), data.size()) != 1 ||
      length != kSignatureSize) {
    SetError(error, "Ed25519 signing failed");
    return std::nullopt;
  }
  return signature;
}

bool Ed25519::Verify(std::span<const uint8_t> data, std::span<const uint8_t> signature,
                     std::string_view publicKeyPem, std::string* error) {
  KeyPtr key = ReadKey(publicKeyPem, KeyKind::Public, error);
  if (!key) return false;
  // Checked after the key, so a bad key is reported first. A 63-byte signature gives "signature is
  // 63 bytes, not 64" instead of a plain mismatch.
  if (signature.size() != kSignatureSize) {
    SetError(error, "signature is " + std::to_string(signature.size()) + " bytes, not 64");
    return false;
  }
  DigestContextPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    SetError(error, "Ed25519 verification could not start");
    return false;
  }
  // Compare with 1, not with true: a mismatch gives 0, but other errors can give a negative value,
  // which would count as true.
  if (EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) !=
      1) {
    SetError(error, "signature does not match the data");
    return false;
  }
  return true;
}

}  // namespace engine
