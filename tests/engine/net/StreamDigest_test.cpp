// Streamed digests equal the published test vectors, whatever the pieces they are fed in.
#include "engine/net/StreamDigest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::net::DigestMd5;
using engine::net::DigestSha256;
using engine::net::StreamDigest;

TEST(StreamDigestTest, KnownVectors) {
  // One object computes both kinds from the same input, and FinishHex then reads them one at a
  // time.
  StreamDigest empty(DigestSha256 | DigestMd5);
  // Without any Update the result is the digest of empty input, not an empty string.
  EXPECT_EQ(empty.FinishHex(DigestSha256), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(empty.FinishHex(DigestMd5), "d41d8cd98f00b204e9800998ecf8427e");
  StreamDigest abc(DigestSha256 | DigestMd5);
  abc.Update("abc", 3);
  EXPECT_EQ(abc.FinishHex(DigestSha256), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(abc.FinishHex(DigestMd5), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(StreamDigestTest, PiecesGiveTheSameDigestAsOneUpdate) {
  std::string million(1000000, 'a');
  StreamDigest pieces(DigestSha256);
  // 777 is no multiple of the 64-byte SHA-256 block, so pieces straddle block borders. The last of
  // the 1288 pieces is a single byte, since 1287 * 777 = 999,999.
  for (size_t at = 0; at < million.size(); at += 777) {
    pieces.Update(million.data() + at, std::min<size_t>(777, million.size() - at));
  }
  EXPECT_EQ(pieces.FinishHex(DigestSha256), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(StreamDigestTest, FinishingDoesNotDisturbLaterUpdatesAndResetStartsOver) {
  StreamDigest digest(DigestMd5);
  digest.Update("a", 1);
  // The result is dropped on purpose: finishing must leave the running state alone, so that "a"
  // and then "bc" still give the digest of "abc".
  digest.FinishHex(DigestMd5);
  digest.Update("bc", 2);
  EXPECT_EQ(digest.FinishHex(DigestMd5), "900150983cd24fb0d6963f7d28e17f72");
  // Without the reset the next result would be that of "abcabc".
  digest.Reset();
  digest.Update("abc", 3);
  EXPECT_EQ(digest.FinishHex(DigestMd5), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(StreamDigestTest, UnaskedKindsAreEmpty) {
  StreamDigest digest(DigestSha256);
  digest.Update("abc", 3);
  EXPECT_EQ(digest.FinishHex(DigestMd5), "");
}

}  // namespace
