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
#include "engine/hotupdate/ModuleStatement.h"
#include "engine/io/Ed25519.h"
#include "engine/io/Log.h"

namespace engine::hotupdate {
namespace {

constexpr char kSignatureFailed[] = "signature check failed";

// Logs the reason and wraps it in one step, so each failing return goes through here once and
// callers need not log again. The text is logged before it is moved into the result.
ModuleLoadResult Fail(ModuleLoadError kind, std::string error) {
  Log::Error("hot-update module load failed: " + error);
  return ModuleLoadResult::Failure(kind, std::move(error));
}

// The steps shared by both public paths. Each one returns at its first problem, so the dynamic
// loader is not reached by an empty image or one that CheckElfImage objects to.
ModuleLoadResult Load(std::span<const uint8_t> moduleBytes, std::span<const uint8_t> symbolBytes) {
  if (moduleBytes.empty()) return Fail(ModuleLoadError::EmptyImage, "module image is empty");
  if (std::string problem = CheckElfImage(moduleBytes); !problem.empty()) {
    return Fail(ModuleLoadError::BadImage, std::move(problem));
  }
  std::string error;
  std::unique_ptr<MemoryLibrary> library = MemoryLibrary::Open(moduleBytes, error);
  if (!library) return Fail(ModuleLoadError::LoadFailed, std::move(error));
  // The span only borrows the caller's bytes, so they are copied into a vector that can be handed
  // over with the library.
  std::vector<uint8_t> symbols(symbolBytes.begin(), symbolBytes.end());
  ModuleLoadResult result = CodeModule::FromLibrary(std::move(library), std::move(symbols));
  // FromLibrary reports its own kind and text; they pass through Fail so that this failure is
  // logged like the others.
  if (!result) return Fail(result.Kind(), result.Error());
  return result;
}

}  // namespace

ModuleLoadResult ModuleLoader::LoadVerified(std::span<const uint8_t> moduleBytes,
                                            std::span<const uint8_t> signatureFile,
                                            std::string_view publicKeyPem, std::string_view version,
                                            std::span<const uint8_t> symbolBytes) {
  std::string reason;
  // Runs before any other check, so an empty module without a valid signature answers
  // SignatureCheckFailed, not EmptyImage.
  if (!CheckSignature(moduleBytes, signatureFile, publicKeyPem, version, &reason)) {
    return Fail(ModuleLoadError::SignatureCheckFailed, std::string(kSignatureFailed) + ": " + reason);
  }
  return Load(moduleBytes, symbolBytes);
}

ModuleLoadResult ModuleLoader::LoadUnverified(std::span<const uint8_t> moduleBytes,
                                              std::span<const uint8_t> symbolBytes) {
  return Load(moduleBytes, symbolBytes);
}

bool ModuleLoader::CheckSignature(std::span<const uint8_t> moduleBytes,
                                  std::span<const uint8_t> signatureFile,
                                  std::string_view publicKeyPem, std::string_view version,
                                  std::string* reason) {
  std::string why;
  auto file = ModuleStatement::ReadSignatureFile(signatureFile, &why);
  // The statement is rebuilt with the version the file names, not the expected one. A module
  // properly signed for 1.0 therefore passes here when 1.1 is expected, and the comparison below
  // can give the exact reason.
  if (file && !Ed25519::Verify(ModuleStatement::Of(moduleBytes, file->version), file->signature, publicKeyPem, &why))
    file.reset();
  // Needed besides the signature, which only proves that the module belongs to the version named
  // in its own file.
  if (file && file->version != version) {
    why = "the module is signed for version " + file->version + ", not for the code package's version " +
          std::string(version);
    file.reset();
  }
  if (!file && reason) *reason = why;
  return file.has_value();
}

}  // namespace engine::hotupdate
