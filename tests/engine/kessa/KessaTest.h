#pragma once
// Fixture of the package manager's tests: the engine on a virtual clock with the manager set up
// and a logger that records what the manager says, plus helpers that put a package version into a
// package's cache as an earlier run would have left it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "TestContent.h"
#include "engine/kessa/Manager.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/kessa/Package.h"
#include "support/EngineTest.h"

namespace kessa_test {

class RecordingLogger final : public kessa::Logger {
 public:
  struct Line {
    char level;  // 'L' log, 'W' warning, 'E' error, 'X' exception
    std::string text;
  };
  void Log(std::string_view m) override { lines.push_back({'L', std::string(m)}); }
  void Warning(std::string_view m) override { lines.push_back({'W', std::string(m)}); }
  void Error(std::string_view m) override { lines.push_back({'E', std::string(m)}); }
  void Exception(const std::exception& e) override { lines.push_back({'X', e.what()}); }

  size_t Count(char level) const {
    size_t n = 0;
    for (auto& l : lines) n += l.level == level;
    return n;
  }
  bool Has(char level, std::string_view part) const {
    for (auto& l : lines)
      if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  std::string Dump() const {
    std::string out;
    for (auto& l : lines) out += std::string(1, l.level) + " " + l.text + "\n";
    return out;
  }
  std::vector<Line> lines;
};

class KessaTest : public testing_support::EngineTest {
 protected:
  KessaTest() : logger(std::make_shared<RecordingLogger>()) { kessa::Manager::Setup(logger); }
  ~KessaTest() override { kessa::Manager::Shutdown(); }

  std::filesystem::path CacheRoot(const std::string& package) const {
    return writable / kessa::ManifestFiles::kShippedRootName / package;
  }

  // The cache as a run that activated this version and downloaded these bundles leaves it.
  void InstallCached(const TestContent& content, const std::vector<size_t>& bundles, bool keepExtension = false) {
    const auto root = CacheRoot(content.manifest.package);
    const std::string json = content.Json();
    const auto& m = content.manifest;
    TestContent::Write(root / "manifests" / *kessa::ManifestFiles::ManifestFileName(m.package, m.version), json);
    TestContent::Write(root / "manifests" / *kessa::ManifestFiles::HashFileName(m.package, m.version),
                       kessa::ManifestFiles::HashText(json));
    TestContent::Write(root / "active.version", m.version);
    for (size_t i : bundles) TestContent::Write(CachedFile(content, i, keepExtension), content.BytesOf(i));
  }

  std::filesystem::path CachedFile(const TestContent& content, size_t bundle, bool keepExtension = false) const {
    return CacheRoot(content.manifest.package) / "files" / content.CacheName(bundle, keepExtension);
  }

  // Runs frames until done() holds, sleeping a little between frames, since the work waited for
  // runs on other threads (the cache check, the network); false after 20 seconds of real time.
  bool RunUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // A new package, set up and stepped until the set-up ended.
  std::shared_ptr<kessa::Package> SetUpPackage(const std::string& name, kessa::SetupOptions options = {}) {
    auto package = kessa::Manager::AddPackage(name);
    EXPECT_TRUE(package);
    if (!package) return nullptr;
    auto setup = package->Setup(std::move(options));
    EXPECT_TRUE(RunUntil([&] { return setup->isDone(); }));
    EXPECT_EQ(setup->status(), kessa::OpStatus::Succeeded) << setup->error();
    return package;
  }

  std::shared_ptr<RecordingLogger> logger;
};

}  // namespace kessa_test
