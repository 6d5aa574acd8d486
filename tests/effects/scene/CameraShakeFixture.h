#pragma once
// Camera-shake tests: the noise held at 0.5 and the random generator seeded, so every step is
// known; a screen of 800 x 800 pixels.
#include "engine/core/SceneObject.h"
#include "engine/math/Noise.h"
#include "engine/math/Random.h"
#include "engine/player/Screen.h"
#include "engine/render/Camera.h"
#include "support/EngineTest.h"
#include "support/VectorExpect.h"

class CameraShakeFixture : public testing_support::EngineTest {
 protected:
  CameraShakeFixture() {
    engine::Noise::SetSource([](float, float) { return 0.5f; });
    engine::Random::Seed(7);
    engine::Screen::SetScreen(800, 800);
  }
  ~CameraShakeFixture() override { engine::Noise::ResetSource(); }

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
  static bool Turned(const engine::Transform& t) {
    return !(engine::Quaternion::Dot(t.rotation(), engine::Quaternion::Identity()) > 0.9999999f);
  }
};
