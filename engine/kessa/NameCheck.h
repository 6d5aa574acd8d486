#pragma once
// The strict check that every name or version text from a server or a file passes before it becomes
// part of a path or an address: letters, digits, ".", "_" and "-" only, never "." or any "..", not
// empty and not longer than kMaxLength bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace kessa {

class NameCheck {
 public:
  static constexpr size_t kMaxLength = 128;

  static bool IsValid(std::string_view name);

  // Why name fails the check, or the empty text when it passes.
  static std::string Problem(std::string_view name);

  // name in double quotes for a log line: bytes outside printable ASCII as \xNN, cut after 64
  // bytes, so a hostile name can neither forge log lines nor flood them.
  static std::string Quote(std::string_view name);
};

}  // namespace kessa
