#pragma once
// A UI text label: one line (or more) of text shown to the player.
#include <string>

#include "engine/core/Component.h"

namespace engine {

class Label final : public Component {
  ENGINE_TYPE(Label, Component)

 public:
  std::string text;
};

}  // namespace engine
