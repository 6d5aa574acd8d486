#pragma once
// Camera-shake tests: a screen of 800 x 800 pixels. The shakes jitter with the platform's own noise
// from a random offset, so these tests check the sway exactly and the turn by whether it happens; the
// turn's values are checked where the motion's offset can be read (CameraShakeMotion_test).
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/player/Screen.h"
#include "engine/render/Camera.h"
#include "support/EngineTest.h"
#include "support/VectorExpect.h"

class CameraShakeFixture : public testing_support::EngineTest {
 protected:
  CameraShakeFixture() { engine::Screen::SetScreen(800, 800); }

  static engine::Ref<engine::Camera> MakeCamera(const char* name, engine::Vector3 position = {}) {
    auto object = engine::SceneObject::Create(name);
    object->transform().localPosition = position;
    return object->Attach<engine::Camera>();
  }
  // An object placed at a world position, to carry a shake component.
  static engine::Ref<engine::SceneObject> MakeShaker(engine::Vector3 position) {
    auto object = engine::SceneObject::Create("shaker");
    object->transform().localPosition = position;
    return object;
  }
  // A shake component on an object at a world position, its fields set by setup before it is enabled.
  template <class Kind, class Setup>
  static engine::Ref<Kind> AddShake(engine::Vector3 at, float duration, Setup setup) {
    auto shaker = MakeShaker(at);
    shaker->Activate(false);
    auto shake = shaker->template Attach<Kind>();
    shake->Duration = duration;
    setup(*shake);
    shaker->Activate(true);
    return shake;
  }
  // Turned by a ten-thousandth of a degree or more. A shake's jitter comes from the noise at a random
  // offset and can be small, but all three of its angles that small at once does not happen; a
  // camera left unturned holds exactly the identity.
  static bool Turned(const engine::Transform& t) {
    const engine::Quaternion r = t.rotation();
    return std::fabs(r.x) + std::fabs(r.y) + std::fabs(r.z) > 1e-6f;
  }
};
