#pragma once
// The demo's catalog content set for the catalog-backed stream: a handful of bundles (the asset
// index "Bundles.assetbundle", texts, windows, a lobby scene, room, fish and equipment bundles, a
// code-text bundle) in every protection kind the stream opens, built into a catalog with the
// catalog builder. The content server's files go to "<out>/server/asset/", the shipped ones to
// "<out>/shipped/LocalAssets/", beside the packages, so the demo's server serves both.
#include <filesystem>
#include <string>

#include "tools/catalog/CatalogBuilder.h"

namespace demogen {

class CatalogContent {
 public:
  static constexpr const char* kStagingName = "catalog-staging";

  // The keys of the set's index, for the tests and the demo's notes.
  static constexpr const char* kTextKey = "hello_txt";
  static constexpr const char* kTemplateKey = "Win_prefab";
  static constexpr const char* kSceneKey = "Tamrix_Lobby";
  static constexpr const char* kSceneName = "Tamrix_Lobby";

  // Builds the set for the channel and local version; false with the reason in *error.
  static bool Write(const std::filesystem::path& outputFolder, const std::string& channel,
                    const std::string& localVersion, std::string* error,
                    catalog::BuildResult* result = nullptr);
};

}  // namespace demogen
