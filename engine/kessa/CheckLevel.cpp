/*
 * Maps plain numbers to check levels and levels to text; any number but 0 or 1, even -1, gives the
 * strictest check.
 */
#include "engine/kessa/CheckLevel.h"

namespace kessa {

CheckLevel CheckLevelFromNumber(int level) {
  if (level == 0) return CheckLevel::Low;
  if (level == 1) return CheckLevel::Middle;
  return CheckLevel::High;
}

std::string_view CheckLevelName(CheckLevel level) {
  switch (level) {
    case CheckLevel::Low: return "low";
    case CheckLevel::Middle: return "middle";
    case CheckLevel::High: return "high";
  }
  return "high";
}

}  // namespace kessa
