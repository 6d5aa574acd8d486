#pragma once
// The bundles a package has open, each with the number of handles that hold it and the engine
// assets loaded from it. A bundle closes, and its assets die for every Ref, only when it is freed:
// when nobody holds it any more and unreferenced bundles are freed, or when everything is.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/bundle/BundleAssetKind.h"
#include "engine/core/Asset.h"

namespace engine {
class BundleFile;
}

namespace kessa {

class BundleTable {
 public:
  BundleTable();
  ~BundleTable();
  BundleTable(const BundleTable&) = delete;
  BundleTable& operator=(const BundleTable&) = delete;

  // Opens the bundle at path (or finds it open under key) and counts one more holder. A raw
  // bundle is a plain file: it is only counted. False, with the reason in *error, when the file
  // is not a sound bundle.
  bool Acquire(const std::string& key, const std::filesystem::path& path, bool raw, std::string* error);
  void Release(const std::string& key);

  // An asset of an acquired bundle as an engine object, made once and kept with the bundle: a
  // text or binary asset as a text asset, a template as a template.
  engine::Ref<engine::Asset> LoadAsset(const std::string& key, const std::string& name,
                                       engine::BundleAssetKind kind, std::string* error);
  // The JSON of a scene in an acquired bundle.
  std::optional<nlohmann::json> LoadScene(const std::string& key, const std::string& name, std::string* error);

  // Closes every bundle that nobody holds; answers how many closed.
  size_t FreeUnreferenced();
  // Closes every bundle, held or not, and starts a new generation: handles of an older generation
  // hold nothing any more.
  size_t FreeAll();
  uint64_t generation() const { return generation_; }

  size_t openCount() const { return bundles_.size(); }
  bool IsOpen(const std::string& key) const { return bundles_.count(key) > 0; }
  int Holders(const std::string& key) const;
  std::vector<std::string> OpenKeys() const;

 private:
  struct Bundle;
  Bundle* Find(const std::string& key, std::string* error);
  static void Close(Bundle& bundle);

  std::map<std::string, std::unique_ptr<Bundle>> bundles_;
  uint64_t generation_ = 1;
};

}  // namespace kessa
