#pragma once
// Loads hot-update code modules from bytes. Downloaded code goes through LoadVerified, which checks
// an Ed25519 signature of the module's statement (its SHA-256 with the version it was published in,
// see ModuleStatement) against a trusted public key, and that version against the one expected,
// before any of it is mapped. Every failure is logged once here, as an error, and answered with its
// reason.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/hotupdate/ModuleLoadResult.h"

namespace engine::hotupdate {

class ModuleLoader {
 public:
  // The path for downloaded code. signatureFile is the module's signature file; version the package
  // version the module must be signed for. A missing or bad signature, or one for another version,
  // answers "signature check failed". symbolBytes (debug symbols) are optional and kept with the
  // module; they are not executed.
  static ModuleLoadResult LoadVerified(std::span<const uint8_t> moduleBytes,
                                       std::span<const uint8_t> signatureFile,
                                       std::string_view publicKeyPem, std::string_view version,
                                       std::span<const uint8_t> symbolBytes = {});

  // For bytes the caller already trusts (built and shipped with the player itself).
  static ModuleLoadResult LoadUnverified(std::span<const uint8_t> moduleBytes,
                                         std::span<const uint8_t> symbolBytes = {});

  // True when signatureFile holds a valid Ed25519 signature, under publicKeyPem, of the statement of
  // moduleBytes for version.
  static bool CheckSignature(std::span<const uint8_t> moduleBytes,
                             std::span<const uint8_t> signatureFile, std::string_view publicKeyPem,
                             std::string_view version, std::string* reason = nullptr);
};

}  // namespace engine::hotupdate
