/*
 * Feeds the same bytes to up to two OpenSSL digest contexts, one for each kind chosen at
 * construction. A null context means that the kind is off; Reset, Update and FinishHex skip it
 * instead of failing.
 */
#include "engine/net/StreamDigest.h"

#include <openssl/evp.h>

namespace engine::net {
namespace {

// Returns null when the context cannot be allocated or initialised; that kind then behaves as if
// it had not been asked for, and its digest comes out empty.
EVP_MD_CTX* NewContext(const EVP_MD* md) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx && EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace

StreamDigest::StreamDigest(unsigned kinds) : kinds_(kinds) {
  if (kinds_ & DigestSha256) sha256_ = NewContext(EVP_sha256());
  if (kinds_ & DigestMd5) md5_ = NewContext(EVP_md5());
}

StreamDigest::~StreamDigest() {
  EVP_MD_CTX_free(sha256_);
  EVP_MD_CTX_free(md5_);
}

void StreamDigest::Reset() {
  if (sha256_) EVP_DigestInit_ex(sha256_, EVP_sha256(), nullptr);
  if (md5_) EVP_DigestInit_ex(md5_, EVP_md5(), nullptr);
}

void StreamDigest::Update(const void* data, size_t size) {
  // An empty piece changes no digest, so data may be null when size is 0.
  if (size == 0) return;
  if (sha256_) EVP_DigestUpdate(sha256_, data, size);
  if (md5_) EVP_DigestUpdate(md5_, data, size);
}

EVP_MD_CTX* StreamDigest::Context(DigestKind kind) const {
  if (kind == DigestSha256) return sha256_;
  if (kind == DigestMd5) return md5_;
  return nullptr;
}

std::string StreamDigest::FinishHex(DigestKind kind) {
  EVP_MD_CTX* ctx = Context(kind);
  if (!ctx) return {};
  // Finish a copy, so the running context stays usable.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  bool ok = copy && EVP_MD_CTX_copy_ex(copy, ctx) == 1 && EVP_DigestFinal_ex(copy, digest, &length) == 1;
  EVP_MD_CTX_free(copy);
  if (!ok) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  // Each byte gives two digits, high half first: 0x3f becomes "3f", so the 32 bytes of a SHA-256
  // give 64 characters.
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0f]);
  }
  return hex;
}

}  // namespace engine::net
