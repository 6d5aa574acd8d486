#pragma once
// How hard the cache looks at its files when a package starts: low, the file exists; middle, and
// its size is right; high, and its SHA-256 is right. A level the manager does not know counts as high.
#include <string_view>

namespace kessa {

enum class CheckLevel { Low = 0, Middle = 1, High = 2 };

CheckLevel CheckLevelFromNumber(int level);
// "low", "middle", "high".
std::string_view CheckLevelName(CheckLevel level);

}  // namespace kessa
