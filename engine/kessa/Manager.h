#pragma once
// The package manager: set up once per process with the game's logger, it keeps the named packages,
// the default package (the one the location test and the whole-package download use when no
// package is named) and the per-frame update that the frame loop runs, which advances every
// operation, download and pending load. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/kessa/Logger.h"
#include "engine/kessa/Package.h"

namespace kessa {

class DownloadJob;

class Manager {
 public:
  // Once per process: a second call is refused with an error line. Hooks the frame update into
  // the frame loop and reads the shipped file lists.
  static bool Setup(std::shared_ptr<Logger> logger);
  static bool IsSetUp();

  // The package of that name, or null (nothing logged) when there is none.
  static std::shared_ptr<Package> FindPackage(std::string_view name);
  // A new package; null with an error line when the manager is not set up, the name fails the
  // name check or a package of that name exists.
  static std::shared_ptr<Package> AddPackage(const std::string& name);
  // Removes the package: its assets are unloaded, its downloads stop. The default package stops
  // being the default.
  static void RemovePackage(std::string_view name);

  static void UseAsDefault(const std::shared_ptr<Package>& package);
  static std::shared_ptr<Package> defaultPackage();
  // The location test of the default package; false (with a warning) while there is none.
  static bool HasLocation(std::string_view location);
  // The default package's download of every file it misses; null (with an error) without one.
  static std::shared_ptr<DownloadJob> DownloadMissing(int parallel, int retries, int timeoutSeconds);

  // "1.5KB", "1.10MB": see SizeText.
  static std::string FormatSize(int64_t bytes, int digits = 2);

  // The per-frame update (the frame loop calls it through its pump).
  static void Update();
  // Removes every package and forgets the logger and the frame hook, so a process can set the
  // manager up again (tests, an orderly exit).
  static void Shutdown();
};

}  // namespace kessa
