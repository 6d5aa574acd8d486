#pragma once
// Loads hot-update code modules from bytes. Downloaded code goes through LoadVerified, which checks
// an Ed25519 signature of the module bytes against a trusted public key before any of it is mapped.
// Every failure is logged once here, as an error, and answered with its reason.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/hotupdate/ModuleLoadResult.h"

namespace engine::hotupdate {

class ModuleLoader {
 public:
  // The path for downloaded code. A missing or bad signature answers "signature check failed".
  // symbolBytes (debug symbols) are optional and kept with the module; they are not executed.
  static ModuleLoadResult LoadVerified(std::span<const uint8_t> moduleBytes,
                                       std::span<const uint8_t> signatureBytes,
                                       std::string_view publicKeyPem,
                                       std::span<const uint8_t> symbolBytes = {});

  // For bytes the caller already trusts (built and shipped with the player itself).
  static ModuleLoadResult LoadUnverified(std::span<const uint8_t> moduleBytes,
                                         std::span<const uint8_t> symbolBytes = {});

  // True when signatureBytes is a valid Ed25519 signature of moduleBytes under publicKeyPem.
  static bool CheckSignature(std::span<const uint8_t> moduleBytes,
                             std::span<const uint8_t> signatureBytes, std::string_view publicKeyPem,
                             std::string* reason = nullptr);
};

}  // namespace engine::hotupdate
