#pragma once
// What the signature of a shipped code file covers: the file's SHA-256 together with the version of
// the package it is published in. A signature over the bytes alone would let any older signed module
// pass for the current one; bound to the version, an old module keeps its old version.
// The signature file ("<location>_sig") holds the version in clear beside the signature, so that a
// loader can tell a module signed for another version from one with a bad signature:
//   version <version>\n
//   ed25519 <128 hexadecimal digits>\n
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::hotupdate {

class ModuleStatement {
 public:
  static constexpr size_t kMaxVersionSize = 128;

  struct SignatureFile {
    std::string version;
    std::vector<uint8_t> signature;
  };

  // The signed bytes: "vantor code file\nsha256 <hex>\nversion <version>\n".
  static std::vector<uint8_t> Of(std::span<const uint8_t> file, std::string_view version);

  // A version fits the statement: 1 to 128 printable characters without blanks.
  static bool IsValidVersion(std::string_view version);

  static std::string WriteSignatureFile(std::string_view version, std::span<const uint8_t> signature);
  // The version and signature of a signature file; nullopt with the reason in *error when it is not one.
  static std::optional<SignatureFile> ReadSignatureFile(std::span<const uint8_t> bytes, std::string* error);
};

}  // namespace engine::hotupdate
