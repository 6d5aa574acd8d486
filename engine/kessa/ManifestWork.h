#pragma once
// The part of taking a new manifest into use that costs time in proportion to its size or waits for
// the disk, run on a worker thread so that no frame waits for it: check the fetched text against its
// published digest and parse it (or read the saved one), save it with its digest and make its
// version the active one (each flushed), then list and check the cached files it names that the
// package did not know yet. The main thread polls finished() between frames and takes the outcome.
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/kessa/CacheCheck.h"
#include "engine/kessa/CheckLevel.h"
#include "engine/kessa/Manifest.h"
#include "engine/kessa/PackageCache.h"

namespace kessa {

class ManifestWork {
 public:
  struct Input {
    PackageCache cache;
    std::string version;
    // The fetched text (an empty one is checked like any other); none: the saved manifest of
    // version has the published digest, read it instead.
    std::optional<std::string> json;
    std::string hash;   // the published SHA-256
    bool keepExtension = false;           // how the package names its cached files
    std::set<std::string> known;          // cached files the package has checked already
    CheckLevel level = CheckLevel::Middle;
  };
  struct Output {
    std::string error;       // empty on success
    bool fromCache = false;  // the saved manifest was used
    std::shared_ptr<const Manifest> manifest;
    CacheCheck::Result check;
  };

  explicit ManifestWork(Input input);
  ~ManifestWork();
  ManifestWork(const ManifestWork&) = delete;
  ManifestWork& operator=(const ManifestWork&) = delete;

  bool finished() const;
  // Waits for the worker when it is still running.
  Output Take();

 private:
  static Output Run(Input input);
  static std::string Prepare(Input& input, Output& output);
  std::future<Output> work_;
};

}  // namespace kessa
