// Ed25519 signing and verification: a signature made with a key verifies under its public key and
// under no other; any changed byte of data or signature, or a malformed key, makes it fail.
#include "engine/io/Ed25519.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Ed25519;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class Ed25519Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto pair = Ed25519::GenerateKeyPair(&error);
    ASSERT_TRUE(pair) << error;
    keys = *pair;
  }
  engine::Ed25519KeyPair keys;
  std::vector<uint8_t> data = Bytes("the logic module's bytes\x00\x01\x02 and more");
};

TEST_F(Ed25519Test, GeneratedKeysArePemTexts) {
  EXPECT_EQ(keys.privateKeyPem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  EXPECT_EQ(keys.publicKeyPem.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
  auto again = Ed25519::GenerateKeyPair();
  ASSERT_TRUE(again);
  EXPECT_NE(again->privateKeyPem, keys.privateKeyPem);
}

TEST_F(Ed25519Test, PublicKeyOfPrivateKeyMatchesThePair) {
  auto pem = Ed25519::PublicKeyOf(keys.privateKeyPem);
  ASSERT_TRUE(pem);
  EXPECT_EQ(*pem, keys.publicKeyPem);
}

TEST_F(Ed25519Test, SignatureVerifiesAndIsDeterministic) {
  auto signature = Ed25519::Sign(data, keys.privateKeyPem);
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->size(), Ed25519::kSignatureSize);
  std::string error;
  EXPECT_TRUE(Ed25519::Verify(data, *signature, keys.publicKeyPem, &error)) << error;
  EXPECT_EQ(Ed25519::Sign(data, keys.privateKeyPem), signature);
}

TEST_F(Ed25519Test, EmptyDataCanBeSignedAndVerified) {
  std::vector<uint8_t> empty;
  auto signature = Ed25519::Sign(empty, keys.privateKeyPem);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(Ed25519::Verify(empty, *signature, keys.publicKeyPem));
  EXPECT_FALSE(Ed25519::Verify(Bytes("x"), *signature, keys.publicKeyPem));
}

TEST_F(Ed25519Test, EveryFlippedBitOfDataOrSignatureFails) {
  auto signature = Ed25519::Sign(data, keys.privateKeyPem);
  ASSERT_TRUE(signature);
  for (size_t i = 0; i < data.size(); ++i) {
    auto changed = data;
    changed[i] ^= 0x01;
    EXPECT_FALSE(Ed25519::Verify(changed, *signature, keys.publicKeyPem)) << "data byte " << i;
  }
  for (size_t i = 0; i < signature->size(); ++i) {
    auto changed = *signature;
    changed[i] ^= 0x80;
    std::string error;
    EXPECT_FALSE(Ed25519::Verify(data, changed, keys.publicKeyPem, &error)) << "sig byte " << i;
    EXPECT_EQ(error, "signature does not match the data");
  }
}

TEST_F(Ed25519Test, AnotherKeysSignatureFails) {
  auto other = Ed25519::GenerateKeyPair();
  ASSERT_TRUE(other);
  auto signature = Ed25519::Sign(data, other->privateKeyPem);
  ASSERT_TRUE(signature);
  EXPECT_FALSE(Ed25519::Verify(data, *signature, keys.publicKeyPem));
}

TEST_F(Ed25519Test, SignatureOfWrongLengthIsRefused) {
  auto signature = Ed25519::Sign(data, keys.privateKeyPem);
  ASSERT_TRUE(signature);
  for (size_t length : {size_t{0}, size_t{63}, size_t{65}}) {
    std::vector<uint8_t> cut(length, 0);
    std::copy_n(signature->begin(), std::min(length, signature->size()), cut.begin());
    std::string error;
    EXPECT_FALSE(Ed25519::Verify(data, cut, keys.publicKeyPem, &error));
    EXPECT_EQ(error, "signature is " + std::to_string(length) + " bytes, not 64");
  }
}

TEST_F(Ed25519Test, MalformedKeysAreRefusedWithReason) {
  struct Case {
    std::string name;
    std::string pem;
  };
  std::string truncated = keys.privateKeyPem.substr(0, keys.privateKeyPem.size() / 2);
  const Case cases[] = {{"empty", ""},
                        {"garbage", "not a key at all"},
                        {"truncated", truncated},
                        {"public key given as private", keys.publicKeyPem}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Ed25519::Sign(data, c.pem, &error)) << c.name;
    EXPECT_EQ(error, "private key is not a readable PEM key") << c.name;
  }
  std::string error;
  EXPECT_FALSE(Ed25519::Verify(data, std::vector<uint8_t>(64, 0), keys.privateKeyPem, &error));
  EXPECT_EQ(error, "public key is not a readable PEM key");
}

TEST_F(Ed25519Test, KeyOfAnotherAlgorithmIsRefused) {
  // An X25519 key has the same size and PEM shape but cannot sign.
  const std::string x25519 =
      "-----BEGIN PRIVATE KEY-----\n"
      "MC4CAQAwBQYDK2VuBCIEIHCqZ6cG2HkDbL1gH2cL7m0HvVYgJtqE1wq9dQyqDl9v\n"
      "-----END PRIVATE KEY-----\n";
  std::string error;
  EXPECT_FALSE(Ed25519::Sign(data, x25519, &error));
  EXPECT_EQ(error, "private key is not an Ed25519 key");
}

}  // namespace
