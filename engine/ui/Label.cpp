/*
 * Registers Label with the component registry and exposes its text field.
 */
#include "engine/ui/Label.h"

#include "engine/core/ComponentRegistry.h"

namespace engine {
static const bool registered = [] {
  ComponentRegistry::Register<Label>("Label").Field("text", &Label::text);
  return true;
}();
}  // namespace engine
