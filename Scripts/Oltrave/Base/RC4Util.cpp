/*
 * Runs the catalog cipher over a caller's byte buffer in place. The public overloads go through
 * Do, which picks the byte count, and Calculate, which builds a fresh keystream, so two calls on
 * two halves do not equal one call on the whole. Overloads without a key share one process-wide
 * string, which SetBuiltinKey replaces.
 */
#include "Scripts/Oltrave/Base/RC4Util.h"

#include <stdexcept>
#include <utility>

#include "Scripts/Oltrave/Base/RC4Keystream.h"
#include "engine/io/BuiltinResources.h"

namespace Vantor {
namespace {

// The key comes from the built-in text "rc4_key" when the build ships one, read once; otherwise
// the default. It is never written to the log.
std::string& BuiltinKey() {
  static std::string key = [] {
    engine::Ref<engine::TextAsset> text = engine::BuiltinResources::LoadText("rc4_key");
    // Line breaks at the end are cut below, as a final newline in the text would otherwise count
    // as key characters.
    std::string value = text ? std::string(text->text()) : std::string();
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value.empty() ? std::string("kestrel") : value;
  }();
  return key;
}

}  // namespace

// The reference stays bound to the shared string, so it shows the new key after SetBuiltinKey.
const std::string& RC4Util::GetBuiltinKey() { return BuiltinKey(); }

void RC4Util::SetBuiltinKey(std::string key) {
  if (key.empty()) throw std::invalid_argument("RC4Util.SetBuiltinKey: the key must not be empty");
  BuiltinKey() = std::move(key);
}

void RC4Util::Encrypt(std::string_view key, std::vector<uint8_t>& input, int64_t len) { Do(key, input, len); }
void RC4Util::Encrypt(std::vector<uint8_t>& input, int64_t len) { Do(GetBuiltinKey(), input, len); }
void RC4Util::Encrypt(std::string_view key, std::vector<uint8_t>& input) { Do(key, input, -1); }
void RC4Util::Encrypt(std::vector<uint8_t>& input) { Do(GetBuiltinKey(), input, -1); }

void RC4Util::Decrypt(std::string_view key, std::vector<uint8_t>& input, int64_t len) { Do(key, input, len); }
void RC4Util::Decrypt(std::vector<uint8_t>& input, int64_t len) { Do(GetBuiltinKey(), input, len); }
void RC4Util::Decrypt(std::string_view key, std::vector<uint8_t>& input) { Do(key, input, -1); }
void RC4Util::Decrypt(std::vector<uint8_t>& input) { Do(GetBuiltinKey(), input, -1); }

void RC4Util::Do(std::string_view key, std::vector<uint8_t>& input, int64_t len) {
  if (key.empty()) throw std::invalid_argument("RC4Util: the key must not be empty");
  // With 10 bytes, a len of 4 ciphers 4, while 0, -1 and 11 cipher all 10.
  size_t count = len > 0 && uint64_t(len) <= input.size() ? size_t(len) : input.size();
  Calculate(key, std::span(input).first(count));
}

void RC4Util::Calculate(std::string_view key, std::span<uint8_t> data) { RC4Keystream(key).Apply(data); }

}  // namespace Vantor
