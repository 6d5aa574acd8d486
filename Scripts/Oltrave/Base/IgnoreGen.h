#pragma once
// A marker type for the logic module's code generation; nothing in this library carries it.
namespace Vantor {

struct IgnoreGen {};

}  // namespace Vantor
