/*
 * Formats a byte count as a short size text; rounding comes before the unit is chosen, so 1048576
 * bytes, exactly 1 megabyte, still take the K branch.
 */
#include "Scripts/Oltrave/FileSystem/Downloader/FileListDwnloader.h"

#include <fmt/format.h>

#include "Scripts/Oltrave/Base/BaseUtil.h"

namespace Vantor {

std::string FileListDwnloader::GetTotalSizeInString(uint32_t totalSize) {
  constexpr float kPerMegabyte = 1.0f / 1048576.0f;
  const float megabytes = BaseUtil::FloatPrecision(static_cast<float>(totalSize) * kPerMegabyte, 2);
  if (megabytes > 1.0f) return fmt::format("{}M", megabytes);
  return fmt::format("{}K", megabytes * 1024.0f);
}

}  // namespace Vantor
