#pragma once
// The stream cipher of the protected catalog files: an RC4 variant keyed by a text (its UTF-16 code
// units), applied in place. Enciphering and deciphering are the same operation. The built-in key is a
// setting; the key-less overloads use it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

class RC4Util {
 public:
  static const std::string& GetBuiltinKey();
  // An empty key is refused with std::invalid_argument.
  static void SetBuiltinKey(std::string key);

  // Ciphers the first len bytes (all of them when len is not within 1 to the array's length); the
  // rest stays as it is. An empty key throws std::invalid_argument.
  static void Encrypt(std::string_view key, std::vector<uint8_t>& input, int64_t len);
  static void Encrypt(std::vector<uint8_t>& input, int64_t len);
  static void Encrypt(std::string_view key, std::vector<uint8_t>& input);
  static void Encrypt(std::vector<uint8_t>& input);

  static void Decrypt(std::string_view key, std::vector<uint8_t>& input, int64_t len);
  static void Decrypt(std::vector<uint8_t>& input, int64_t len);
  static void Decrypt(std::string_view key, std::vector<uint8_t>& input);
  static void Decrypt(std::vector<uint8_t>& input);

 private:
  static void Do(std::string_view key, std::vector<uint8_t>& input, int64_t len);
  static void Calculate(std::string_view key, std::span<uint8_t> data);
};

}  // namespace Vantor
