/*
 * Drops a click silently unless every state test passes, and registers the component with its two
 * fields during static initialization.
 */
#include "engine/ui/Button.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"

namespace engine {

void Button::Click() {
  if (!IsAlive() || !IsActiveAndEnabled() || !interactable) return;
  onClick.Invoke();
}

static const bool registered = [] {
  ComponentRegistry::Register<Button>("Button").Field("onClick", &Button::onClick).Field("interactable", &Button::interactable);
  return true;
}();

}  // namespace engine
