#pragma once
// A UI button: clicking it runs its click listeners (wired in code or in a template).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

class Button final : public Component {
  ENGINE_TYPE(Button, Component)

 public:
  Event<> onClick;
  bool interactable = true;
  // A click as the player makes it: only on an active, enabled, interactable button.
  void Click();
};

}  // namespace engine
