#pragma once
// The request of a package's latest version text from the content server. It succeeds with a
// version that passes the name check, or fails with the reason.
#include <memory>
#include <string>

#include "engine/kessa/Operation.h"
#include "engine/kessa/TextFetch.h"

namespace kessa {

class VersionRequest final : public Operation {
 public:
  VersionRequest(std::string package, std::unique_ptr<TextFetch> fetch);
  // Fails at once with error.
  VersionRequest(std::string package, std::string error);

  // The version; empty unless succeeded.
  const std::string& version() const { return version_; }

 protected:
  void Step() override;

 private:
  std::string package_;
  std::unique_ptr<TextFetch> fetch_;
  std::string version_;
};

}  // namespace kessa
