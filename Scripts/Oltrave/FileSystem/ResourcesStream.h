#pragma once
// The stream over the application's built-in resources: the facade's fallback, which maps a key
// through the "bundle_assets" index to a built-in resource.
#include "Scripts/Oltrave/FileSystem/BaseStream.h"

namespace Vantor {

class ResourcesStream : public BaseStream {
 public:
  using BaseStream::GetAsset;
  void LoadBundleAssets() override;
  engine::Ref<engine::Asset> GetAsset(std::string key, const engine::Type& type) override;
};

}  // namespace Vantor
