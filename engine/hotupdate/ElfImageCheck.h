#pragma once
// Structural check of a shared-object image before the dynamic loader sees it: header, machine,
// program headers, segments and dynamic table must lie inside the bytes, so a truncated or garbled
// image is refused with a reason instead of being mapped past its end.
#include <cstdint>
#include <span>
#include <string>

namespace engine::hotupdate {

// Empty when the image looks like a loadable shared object for this machine; otherwise the reason.
std::string CheckElfImage(std::span<const uint8_t> image);

}  // namespace engine::hotupdate
