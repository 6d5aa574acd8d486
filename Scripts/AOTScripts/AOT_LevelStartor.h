#pragma once
// Placed in a lobby or fish scene: on the scene's first frame it loads the domain's start template
// from the default package, instantiates it and ties the template's handle to the instance.
#include <string>

#include "engine/core/Component.h"

namespace Vantor {

class AOT_LevelStartor : public engine::Component {
 public:
  enum class EDomain { Login = 0, Lobby = 1, Fish = 2 };

  EDomain domain = EDomain::Login;

  // "Login", "Lobby", "Fish"; any other value as its number.
  static std::string DomainName(EDomain domain);
  // The start template's location in the default package; null for a domain without one.
  static const char* StartTemplate(EDomain domain);

 protected:
  void OnWake() override;
  void OnStart() override;
};

}  // namespace Vantor
