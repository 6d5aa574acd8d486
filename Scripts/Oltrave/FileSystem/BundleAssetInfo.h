#pragma once
// One row of the asset index: an asset key, its name, extension and the bundle (or built-in folder)
// that holds it.
#include <string>

#include "engine/io/BinaryReader.h"
#include "engine/io/BinaryWriter.h"

namespace Vantor {

class BundleAssetInfo {
 public:
  std::string key;
  std::string name;
  std::string ext;
  std::string bundleName;

  void ReadBinary(engine::BinaryReader& reader);
  void WriteBinary(engine::BinaryWriter& writer) const;
  void RemoveRootDir();
  void RemoveAtFlag();
};

}  // namespace Vantor
