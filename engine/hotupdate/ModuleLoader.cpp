// Load flow: signature (verified path only), structural image check, sealed memory file and the
// dynamic loader (MemoryLibrary), then the export table (CodeModule). The first failing step names
// the reason; it is logged once, here.
#include "engine/hotupdate/ModuleLoader.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/hotupdate/CodeModule.h"
#include "engine/hotupdate/ElfImageCheck.h"
#include "engine/hotupdate/MemoryLibrary.h"
#include "engine/io/Ed25519.h"
#include "engine/io/Log.h"

namespace engine::hotupdate {
namespace {

constexpr char kSignatureFailed[] = "signature check failed";

ModuleLoadResult Fail(ModuleLoadError kind, std::string error) {
  Log::Error("hot-update module load failed: " + error);
  return ModuleLoadResult::Failure(kind, std::move(error));
}

ModuleLoadResult Load(std::span<const uint8_t> moduleBytes, std::span<const uint8_t> symbolBytes) {
  if (moduleBytes.empty()) return Fail(ModuleLoadError::EmptyImage, "module image is empty");
  if (std::string problem = CheckElfImage(moduleBytes); !problem.empty()) {
    return Fail(ModuleLoadError::BadImage, std::move(problem));
  }
  std::string error;
  std::unique_ptr<MemoryLibrary> library = MemoryLibrary::Open(moduleBytes, error);
  if (!library) return Fail(ModuleLoadError::LoadFailed, std::move(error));
  std::vector<uint8_t> symbols(symbolBytes.begin(), symbolBytes.end());
  ModuleLoadResult result = CodeModule::FromLibrary(std::move(library), std::move(symbols));
  if (!result) return Fail(result.Kind(), result.Error());
  return result;
}

}  // namespace

ModuleLoadResult ModuleLoader::LoadVerified(std::span<const uint8_t> moduleBytes,
                                            std::span<const uint8_t> signatureBytes,
                                            std::string_view publicKeyPem,
                                            std::span<const uint8_t> symbolBytes) {
  std::string reason;
  if (!CheckSignature(moduleBytes, signatureBytes, publicKeyPem, &reason)) {
    return Fail(ModuleLoadError::SignatureCheckFailed, std::string(kSignatureFailed) + ": " + reason);
  }
  return Load(moduleBytes, symbolBytes);
}

ModuleLoadResult ModuleLoader::LoadUnverified(std::span<const uint8_t> moduleBytes,
                                              std::span<const uint8_t> symbolBytes) {
  return Load(moduleBytes, symbolBytes);
}

bool ModuleLoader::CheckSignature(std::span<const uint8_t> moduleBytes,
                                  std::span<const uint8_t> signatureBytes,
                                  std::string_view publicKeyPem, std::string* reason) {
  if (signatureBytes.empty()) {
    if (reason) *reason = "the module has no signature";
    return false;
  }
  return Ed25519::Verify(moduleBytes, signatureBytes, publicKeyPem, reason);
}

}  // namespace engine::hotupdate
