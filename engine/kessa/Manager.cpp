#include "engine/kessa/Manager.h"

#include <fmt/format.h>

#include <map>
#include <stdexcept>

#include "engine/kessa/DownloadClients.h"
#include "engine/kessa/DownloadJob.h"
#include "engine/kessa/ManagerLog.h"
#include "engine/kessa/ManifestFiles.h"
#include "engine/kessa/NameCheck.h"
#include "engine/kessa/ShippedFileList.h"
#include "engine/kessa/SizeText.h"
#include "engine/net/HttpClient.h"
#include "engine/player/Application.h"
#include "engine/player/Player.h"

namespace kessa {
namespace {

struct ManagerState {
  bool setUp = false;
  int pump = 0;
  // The transparent comparison lets FindPackage look up a string_view without building a string.
  std::map<std::string, std::shared_ptr<Package>, std::less<>> packages;
  // Weak, so being the default does not keep a removed package alive.
  std::weak_ptr<Package> defaultPackage;
};

// Never destroyed: a package's teardown stops downloads and logs, which must not run in the static
// teardown at exit, after the logger or the clients are gone. Shutdown is the orderly end.
ManagerState& S() {
  static auto* state = new ManagerState;
  return *state;
}

}  // namespace

bool Manager::Setup(std::shared_ptr<Logger> logger) {
  // Tested before SetLogger, so a refused second call leaves the first logger in place and reports
  // to it.
  if (S().setUp) {
    ManagerLog::Error("the package manager is set up already");
    return false;
  }
  ManagerLog::SetLogger(std::move(logger));
  S().setUp = true;
  engine::net::HttpClient::Shared();  // its frame hook goes first: results arrive before we look
  S().pump = engine::Player::AddPump(&Manager::Update);
  ShippedFileList::Forget();
  ShippedFileList::LoadAll();
  ManagerLog::Info("package manager set up");
  return true;
}

bool Manager::IsSetUp() { return S().setUp; }

std::shared_ptr<Package> Manager::FindPackage(std::string_view name) {
  auto it = S().packages.find(name);
  return it == S().packages.end() ? nullptr : it->second;
}

std::shared_ptr<Package> Manager::AddPackage(const std::string& name) {
  if (!S().setUp) {
    ManagerLog::Error(fmt::format("package {} not created: the package manager is not set up", NameCheck::Quote(name)));
    return nullptr;
  }
  // The name becomes a folder name below, so it must pass the check before the path is built.
  if (std::string problem = NameCheck::Problem(name); !problem.empty()) {
    ManagerLog::Error(fmt::format("package {} not created: the name {}", NameCheck::Quote(name), problem));
    return nullptr;
  }
  if (FindPackage(name)) {
    ManagerLog::Error(fmt::format("package {} exists already", NameCheck::Quote(name)));
    return nullptr;
  }
  const auto root = engine::Application::writableFolder() / ManifestFiles::kShippedRootName / name;
  auto package = std::make_shared<Package>(name, root, engine::Application::shippedFolder());
  S().packages.emplace(name, package);
  return package;
}

void Manager::RemovePackage(std::string_view name) {
  auto it = S().packages.find(name);
  if (it == S().packages.end()) return;
  auto package = it->second;
  // Erased before Shutdown, so code that runs during the shutdown no longer finds the package; the
  // local pointer keeps the object alive until the log line is written.
  S().packages.erase(it);
  package->Shutdown();
  ManagerLog::Info(fmt::format("package {} removed", NameCheck::Quote(package->name())));
}

// Null clears the default.
void Manager::UseAsDefault(const std::shared_ptr<Package>& package) { S().defaultPackage = package; }

std::shared_ptr<Package> Manager::defaultPackage() {
  auto package = S().defaultPackage.lock();
  // Code elsewhere may still hold a removed package, so lock() alone would go on returning it.
  return package && package->isAlive() ? package : nullptr;
}

bool Manager::HasLocation(std::string_view location) {
  auto package = defaultPackage();
  if (!package) {
    ManagerLog::Warning("location test without a default package");
    return false;
  }
  return package->HasLocation(location);
}

std::shared_ptr<DownloadJob> Manager::DownloadMissing(int parallel, int retries, int timeoutSeconds) {
  auto package = defaultPackage();
  if (!package) {
    ManagerLog::Error("no download without a default package");
    return nullptr;
  }
  return package->DownloadMissing(parallel, retries, timeoutSeconds);
}

std::string Manager::FormatSize(int64_t bytes, int digits) { return SizeText::Format(bytes, digits); }

namespace {

// A throwing completion callback of the game must not take the frame loop down with it.
template <class Work>
void Guarded(Work work) {
  try {
    work();
  } catch (const std::exception& e) {
    ManagerLog::Exception(e);
  } catch (...) {
    // Logger::Exception takes a std::exception, so anything else that was thrown is wrapped in
    // one.
    ManagerLog::Exception(std::runtime_error("unknown exception in the package manager's update"));
  }
}

}  // namespace

void Manager::Update() {
  // Each step has its own guard, so an exception in one does not skip the steps after it.
  Guarded([] { DownloadClients::Pump(); });
  Guarded([] { Operation::StepAll(); });
  auto packages = S().packages;  // an update may add or remove packages
  for (auto& entry : packages) {
    auto& package = entry.second;  // not a structured binding: clang 14 cannot capture those
    Guarded([&package] { package->Update(); });
  }
}

void Manager::Shutdown() {
  // The map is moved out first, so a callback that removes a package cannot invalidate the loop.
  auto packages = std::move(S().packages);
  for (auto& [name, package] : packages) package->Shutdown();
  Operation::DropAll();
  DownloadClients::Close();
  // Zero means that no pump was registered.
  if (S().pump) engine::Player::RemovePump(S().pump);
  S() = ManagerState{};
  // Cleared after the packages and downloads are closed, so what they log on the way still reaches
  // the game's logger.
  ManagerLog::SetLogger(nullptr);
  ShippedFileList::Forget();
}

}  // namespace kessa
