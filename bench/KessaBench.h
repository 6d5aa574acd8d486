#pragma once
// What the package manager's benchmarks share: a logger that drops information lines and prints the
// rest, and a remote address provider that names one base address for both the main and the fallback
// address.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/kessa/Logger.h"
#include "engine/kessa/RemoteAddressProvider.h"

namespace kessa_bench {

class QuietLogger final : public kessa::Logger {
 public:
  void Log(std::string_view) override {}
  void Warning(std::string_view m) override { std::fprintf(stderr, "warning: %.*s\n", int(m.size()), m.data()); }
  void Error(std::string_view m) override { std::fprintf(stderr, "error: %.*s\n", int(m.size()), m.data()); }
  void Exception(const std::exception& e) override { std::fprintf(stderr, "exception: %s\n", e.what()); }
};

class Remote final : public kessa::RemoteAddressProvider {
 public:
  explicit Remote(std::string base) : base_(std::move(base)) {}
  std::string GetRemoteMainURL(const std::string& f) override { return base_ + "/" + f; }
  std::string GetRemoteFallbackURL(const std::string& f) override { return base_ + "/" + f; }

 private:
  std::string base_;
};

}  // namespace kessa_bench
