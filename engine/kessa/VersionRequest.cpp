/*
 * Polls a TextFetch and turns its body into a version: a failed fetch and a body that does not
 * parse both fail the operation, with the package named in the message.
 */
#include "engine/kessa/VersionRequest.h"

#include <fmt/format.h>

#include "engine/kessa/ManifestFiles.h"
#include "engine/kessa/NameCheck.h"

namespace kessa {

VersionRequest::VersionRequest(std::string package, std::unique_ptr<TextFetch> fetch)
    : package_(std::move(package)), fetch_(std::move(fetch)) {}

// fetch_ stays null here; the operation has already ended, so Step, which dereferences it, must
// not run.
VersionRequest::VersionRequest(std::string package, std::string error) : package_(std::move(package)) {
  Fail(std::move(error));
}

void VersionRequest::Step() {
  if (!fetch_->Poll()) return;
  const std::string what = fmt::format("package {}: latest version request failed", NameCheck::Quote(package_));
  if (!fetch_->succeeded()) return Fail(what + ": " + fetch_->error());
  std::string error;
  auto version = ManifestFiles::ParseVersionText(fetch_->body(), &error);
  if (!version) return Fail(what + ": " + error);
  version_ = *version;
  Succeed();
}

}  // namespace kessa
