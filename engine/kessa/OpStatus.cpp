/*
 * Gives each status a fixed lower-case text; a value outside the enum reads as "none".
 */
#include "engine/kessa/OpStatus.h"

namespace kessa {

std::string_view OpStatusName(OpStatus status) {
  switch (status) {
    case OpStatus::None: return "none";
    case OpStatus::Processing: return "processing";
    case OpStatus::Succeeded: return "succeeded";
    case OpStatus::Failed: return "failed";
  }
  return "none";
}

}  // namespace kessa
