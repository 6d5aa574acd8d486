#pragma once
// The set-up of a package in host play mode: it takes the options, loads the saved active manifest
// when there is a sound one (else the manifest shipped with the application, if any), and checks
// the cached files of that manifest at the package's level on a worker thread; the package then
// runs on its cache, online or not.
#include <memory>

#include "engine/kessa/CacheCheck.h"
#include "engine/kessa/Manifest.h"
#include "engine/kessa/Operation.h"

namespace kessa {

class Package;

class PackageSetup final : public Operation {
 public:
  explicit PackageSetup(std::shared_ptr<Package> package);
  // Reads what is saved; the operation may end inside.
  void Begin();

 protected:
  void Step() override;

 private:
  void End();

  std::shared_ptr<Package> package_;
  std::shared_ptr<const Manifest> manifest_;
  std::unique_ptr<CacheCheck> check_;
};

}  // namespace kessa
