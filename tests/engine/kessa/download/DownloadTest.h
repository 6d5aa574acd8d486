#pragma once
// Fixture of the package manager's network tests: a package version built into a content-server
// folder, served by our fault server (or a real nginx), a remote address provider pointing at it,
// and helpers to bring a package up to a version the way the game's start does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../KessaTest.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/VersionRequest.h"
#include "support/FaultServer.h"
#include "support/TestBytes.h"

namespace kessa_test {

using testing_support::Pattern;

class TestRemote final : public kessa::RemoteAddressProvider {
 public:
  TestRemote(std::string main, std::string fallback) : main_(std::move(main)), fallback_(std::move(fallback)) {}
  std::string GetRemoteMainURL(const std::string& fileName) override { return main_ + "/" + fileName; }
  std::string GetRemoteFallbackURL(const std::string& fileName) override { return fallback_ + "/" + fileName; }

 private:
  std::string main_, fallback_;
};

class DownloadTest : public KessaTest {
 protected:
  DownloadTest() : server(temp / "server"), content("DefaultPackage", "1.0.0") { faults.ServeFolder(server); }

  void StartFaultServer() {
    faults.Start();
    base = faults.Url("");
  }

  kessa::SetupOptions Options(uint64_t resumeThreshold = uint64_t{1} << 40) const {
    kessa::SetupOptions options;
    options.remote = std::make_shared<TestRemote>(base, base);
    options.resumeThreshold = resumeThreshold;
    options.checkLevel = 2;
    return options;
  }

  // The package set up, its latest version asked for and activated, as the game's start does.
  std::shared_ptr<kessa::Package> Bring(const std::string& name, kessa::SetupOptions options) {
    auto package = SetUpPackage(name, std::move(options));
    auto request = package->FetchLatestVersion(true, 10);
    EXPECT_TRUE(RunUntil([&] { return request->isDone(); }));
    EXPECT_EQ(request->status(), kessa::OpStatus::Succeeded) << request->error();
    auto update = package->ActivateVersion(request->version(), 10);
    EXPECT_TRUE(RunUntil([&] { return update->isDone(); }));
    EXPECT_EQ(update->status(), kessa::OpStatus::Succeeded) << update->error();
    return package;
  }

  // Begins the download and runs frames until it ends.
  void Run(kessa::DownloadJob& job) {
    job.Start();
    EXPECT_TRUE(RunUntil([&] { return job.isDone(); })) << "the download did not end";
  }

  // Files in the package's temporary folder (downloads in flight, partial files).
  size_t TempFileCount(const std::string& package = "DefaultPackage") const {
    size_t n = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(CacheRoot(package) / "temp", ec)) n += e.is_regular_file();
    return n;
  }

  std::string ServerPath(size_t bundle) const { return "/" + content.ServerName(bundle); }

  std::filesystem::path server;
  TestContent content;
  testing_support::FaultServer faults;
  std::string base;
};

}  // namespace kessa_test
