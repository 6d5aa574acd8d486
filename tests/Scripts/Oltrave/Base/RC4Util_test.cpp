#include "Scripts/Oltrave/Base/RC4Util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <utility>

#include "support/EngineTest.h"

using Vantor::RC4Util;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Of(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string Hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t v : b) out += {digits[v >> 4], digits[v & 0xF]};
  return out;
}

Bytes Ciphered(std::string_view key, Bytes data) {
  RC4Util::Encrypt(key, data);
  return data;
}

// The variant one byte at a time, for an ASCII key: the generator's index starts at 0 and j carries
// over from the key schedule.
Bytes Reference(std::string_view key, Bytes data) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = uint8_t(j + uint8_t(key[size_t(i) % key.size()]) + s[i]);
    std::swap(s[i], s[j]);
  }
  for (size_t p = 0; p < data.size(); ++p) {
    const uint8_t i = uint8_t(p);
    j = uint8_t(j + s[i]);
    std::swap(s[i], s[j]);
    data[p] ^= s[uint8_t(s[i] + s[j])];
  }
  return data;
}

}  // namespace

TEST(RC4UtilTest, KnownAnswerOfThisVariant) {
  Bytes data = Of("Plaintext");
  RC4Util::Encrypt("Key", data);
  EXPECT_EQ(Hex(data), "af1e23299c707de8e4");
  RC4Util::Decrypt("Key", data);
  EXPECT_EQ(data, Of("Plaintext"));
}

// Lengths around the word-wide path and past the state's 256-step wrap.
TEST(RC4UtilTest, MatchesTheByteWiseVariantAtEveryLength) {
  for (size_t size : {size_t(1), size_t(7), size_t(8), size_t(9), size_t(15), size_t(16), size_t(17), size_t(255),
                      size_t(256), size_t(257), size_t(4099)}) {
    Bytes plain(size);
    for (size_t i = 0; i < size; ++i) plain[i] = uint8_t(i * 131 + 7);
    EXPECT_EQ(Hex(Ciphered("Key", plain)), Hex(Reference("Key", plain))) << "size " << size;
  }
}

TEST(RC4UtilTest, LengthSelectsThePrefixToCipher) {
  const Bytes plain = Of("0123456789");
  const Bytes whole = Ciphered("Key", plain);
  for (int64_t len : {int64_t(0), int64_t(-1), int64_t(10), int64_t(11), INT64_MAX, INT64_MIN}) {
    Bytes data = plain;
    RC4Util::Encrypt("Key", data, len);
    EXPECT_EQ(data, whole) << "len " << len;
  }
  Bytes data = plain;
  RC4Util::Encrypt("Key", data, 5);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 5), Bytes(whole.begin(), whole.begin() + 5));
  EXPECT_EQ(Bytes(data.begin() + 5, data.end()), Bytes(plain.begin() + 5, plain.end()));
  RC4Util::Decrypt("Key", data, 5);
  EXPECT_EQ(data, plain);
}

TEST(RC4UtilTest, BuiltinKeyIsASettingUsedByTheKeylessOverloads) {
  const std::string builtin = RC4Util::GetBuiltinKey();
  ASSERT_EQ(builtin.size(), 7u);
  for (char c : builtin) EXPECT_TRUE(c >= 'a' && c <= 'z') << builtin;

  Bytes data = Of("catalog bytes");
  RC4Util::Encrypt(data);
  EXPECT_EQ(data, Ciphered(builtin, Of("catalog bytes")));
  RC4Util::Decrypt(data);
  EXPECT_EQ(data, Of("catalog bytes"));

  RC4Util::SetBuiltinKey("another");
  Bytes part = Of("catalog bytes");
  RC4Util::Encrypt(part, 4);
  Bytes expected = Of("catalog bytes");
  RC4Util::Encrypt("another", expected, 4);
  EXPECT_EQ(part, expected);
  RC4Util::SetBuiltinKey(builtin);
}

TEST(RC4UtilTest, EmptyKeyIsRefused) {
  Bytes data = Of("abc");
  EXPECT_THROW(RC4Util::Encrypt("", data), std::invalid_argument);
  EXPECT_THROW(RC4Util::Decrypt(std::string_view(), data, 2), std::invalid_argument);
  EXPECT_EQ(data, Of("abc"));
  const std::string builtin = RC4Util::GetBuiltinKey();
  EXPECT_THROW(RC4Util::SetBuiltinKey(""), std::invalid_argument);
  EXPECT_EQ(RC4Util::GetBuiltinKey(), builtin);
}

// The key schedule adds each UTF-16 code unit of the key modulo 256, so a key is equivalent to the
// one of its code units' low bytes, not to its UTF-8 bytes.
TEST(RC4UtilTest, KeysAreReadAsUtf16CodeUnits) {
  const Bytes plain = Of("fish room catalog");
  EXPECT_EQ(Ciphered("鱼", plain), Ciphered("|", plain));  // U+9C7C
  EXPECT_NE(Ciphered("鱼", plain), Ciphered("é±¼", plain));  // its UTF-8 bytes taken as characters
  EXPECT_EQ(Ciphered("😀", plain), Ciphered(std::string_view("=\0", 2), plain));  // D83D DE00
  EXPECT_EQ(Ciphered("a\xFF", plain), Ciphered("aý", plain));  // a malformed byte reads as U+FFFD
}

TEST(RC4UtilTest, EmptyInputIsLeftAlone) {
  Bytes data;
  RC4Util::Encrypt("Key", data, 3);
  EXPECT_TRUE(data.empty());
}

namespace {

class RC4KeySettingTest : public testing_support::EngineTest {};

// The built-in key is a setting: a build that ships "rc4_key" ciphers with it.
TEST_F(RC4KeySettingTest, BuiltinKeyComesFromTheResourceWhenShipped) {
  temp.Write("resources/rc4_key.txt", "Key\n");
  std::vector<uint8_t> data{'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  Vantor::RC4Util::Encrypt(data);
  const std::vector<uint8_t> expected{0xaf, 0x1e, 0x23, 0x29, 0x9c, 0x70, 0x7d, 0xe8, 0xe4};
  EXPECT_EQ(data, expected);
  EXPECT_EQ(Vantor::RC4Util::GetBuiltinKey(), "Key");
}

}  // namespace
