#include "Scripts/Oltrave/Base/RC4Keystream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "Scripts/Oltrave/Base/RC4Util.h"

using Vantor::RC4Keystream;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Sample(size_t size) {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 131 + 7);
  return data;
}

// Pieces of every kind (empty, shorter than a word, across a word and across the state's 256-step
// wrap) give the bytes of one call.
TEST(RC4KeystreamTest, PiecesInOrderMatchOneGo) {
  const Bytes plain = Sample(5000);
  Bytes whole = plain;
  Vantor::RC4Util::Encrypt("Key", whole);
  for (size_t piece : {size_t(1), size_t(3), size_t(8), size_t(13), size_t(255), size_t(256), size_t(1000)}) {
    Bytes data = plain;
    RC4Keystream stream("Key");
    stream.Apply(std::span(data).first(0));
    for (size_t at = 0; at < data.size(); at += piece)
      stream.Apply(std::span(data).subspan(at, std::min(piece, data.size() - at)));
    EXPECT_EQ(data, whole) << "piece " << piece;
  }
}

TEST(RC4KeystreamTest, EmptyKeyIsRefused) { EXPECT_THROW(RC4Keystream(""), std::invalid_argument); }

}  // namespace
