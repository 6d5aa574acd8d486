#pragma once
// Incremental SHA-256 and/or MD5 over bytes fed in pieces, so a download can be hashed as it
// arrives instead of being read back from disk. Each kind is optional; digests come out as
// lower-case hexadecimal text.
#include <cstddef>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace engine::net {

enum DigestKind : unsigned { DigestNone = 0, DigestSha256 = 1u << 0, DigestMd5 = 1u << 1 };

class StreamDigest {
 public:
  explicit StreamDigest(unsigned kinds = DigestNone);
  ~StreamDigest();
  StreamDigest(const StreamDigest&) = delete;
  StreamDigest& operator=(const StreamDigest&) = delete;

  unsigned Kinds() const { return kinds_; }
  // Starts over, as if no byte had been fed.
  void Reset();
  void Update(const void* data, size_t size);
  // The digest of everything fed since the last reset; empty when the kind was not asked for.
  // Finishing does not disturb further updates of the other kind.
  std::string FinishHex(DigestKind kind);

 private:
  EVP_MD_CTX* Context(DigestKind kind) const;

  unsigned kinds_;
  EVP_MD_CTX* sha256_ = nullptr;
  EVP_MD_CTX* md5_ = nullptr;
};

}  // namespace engine::net
