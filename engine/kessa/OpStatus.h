#pragma once
// The state of a package operation or download: not begun, running, or ended one way or the other.
#include <string_view>

namespace kessa {

enum class OpStatus { None, Processing, Succeeded, Failed };

// "none", "processing", "succeeded", "failed".
std::string_view OpStatusName(OpStatus status);

}  // namespace kessa
