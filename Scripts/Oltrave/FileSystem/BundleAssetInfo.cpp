/*
 * Reads and writes one index row as four strings and edits its bundle name in place.
 */
#include "Scripts/Oltrave/FileSystem/BundleAssetInfo.h"

#include <algorithm>

namespace Vantor {

void BundleAssetInfo::ReadBinary(engine::BinaryReader& reader) {
  key = reader.ReadString();
  name = reader.ReadString();
  ext = reader.ReadString();
  bundleName = reader.ReadString();
}

// The order must match ReadBinary, which tells the fields apart by position alone.
void BundleAssetInfo::WriteBinary(engine::BinaryWriter& writer) const {
  writer.WriteString(key);
  writer.WriteString(name);
  writer.WriteString(ext);
  writer.WriteString(bundleName);
}

// "a/b/c" becomes "b/c"; a name without a slash stays unchanged.
void BundleAssetInfo::RemoveRootDir() {
  size_t slash = bundleName.find('/');
  if (slash != std::string::npos) bundleName.erase(0, slash + 1);
}

void BundleAssetInfo::RemoveAtFlag() { std::erase(bundleName, '@'); }

}  // namespace Vantor
