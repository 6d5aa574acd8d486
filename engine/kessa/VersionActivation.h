#pragma once
// The update of a package to a version. When that version is the active one already and its
// manifest is saved, it is only confirmed as active: nothing is fetched (a published version's
// manifest does not change). Otherwise fetch the manifest's digest and the manifest (beside the
// digest when no manifest of that version is saved, else only when the saved one lacks that
// digest), verify the digest and every field, save both, make the version the
// active one, check the cache against the new manifest and load it; everything but the fetches runs
// on a worker thread. Anything that fails leaves the saved active version and the loaded manifest
// as they were, and writes nothing of a refused manifest.
#include <memory>
#include <optional>
#include <string>

#include "engine/kessa/Manifest.h"
#include "engine/kessa/ManifestWork.h"
#include "engine/kessa/Operation.h"
#include "engine/kessa/TextFetch.h"

namespace kessa {

class Package;

class VersionActivation final : public Operation {
 public:
  VersionActivation(std::shared_ptr<Package> package, std::string version, int timeoutSeconds);
  // Validates the version and sends the first request; the operation may end inside.
  void Begin();

 protected:
  void Step() override;

 private:
  enum class Stage { Hash, Manifest, Work };

  std::unique_ptr<TextFetch> Fetch(const std::string& fileName, uint64_t maxBytes) const;
  void TakeHash();
  void FetchManifest();
  void StartWork(std::optional<std::string> json);
  void End();
  void Refuse(const std::string& why);

  std::shared_ptr<Package> package_;
  std::string version_;
  int timeoutSeconds_;
  Stage stage_ = Stage::Hash;
  std::unique_ptr<TextFetch> fetch_;
  std::unique_ptr<TextFetch> early_;  // the manifest, asked for beside its digest
  std::string hash_;
  std::unique_ptr<ManifestWork> work_;
  bool fromCache_ = false;
};

}  // namespace kessa
