#pragma once
// What both camera-shake components share: the shake's settings, the pending start (a shake starts
// on the first frame after enabling in which IsEnabled holds) and the rule that enabling one
// component ends the running shakes of every other component of the same class.
#include <vector>

#include "effects/scene/CameraShakeMotion.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/math/CurveFields.h"
#include "engine/core/SceneObject.h"

class CameraShakeBase : public engine::Component {
  ENGINE_TYPE(CameraShakeBase, engine::Component)

 public:
  engine::AnimationCurve ShakeCurve = engine::AnimationCurve::Eased(0, 1, 1, 0);
  float Duration = 2;
  float Speed = 22;
  float Magnitude = 1;
  float DistanceForce = 100;
  float RotationDamper = 2;
  bool IsEnabled = true;
  bool canUpdate = false;
  bool isPlaying = false;

  ~CameraShakeBase() override;

  // Registers a shake kind with the fields both kinds have.
  template <class Kind>
  static engine::ComponentRegistry::Registration<Kind> Register(std::string name) {
    auto registration = engine::ComponentRegistry::Register<Kind>(std::move(name));
    registration.Field("ShakeCurve", &Kind::ShakeCurve)
        .Field("Duration", &Kind::Duration)
        .Field("Speed", &Kind::Speed)
        .Field("Magnitude", &Kind::Magnitude)
        .Field("DistanceForce", &Kind::DistanceForce)
        .Field("RotationDamper", &Kind::RotationDamper)
        .Field("IsEnabled", &Kind::IsEnabled);
    return registration;
  }

 protected:
  CameraShakeBase();
  void OnEnable() override;
  void OnUpdate() override;
  void OnDestroy() override;
  // The kind's start operation.
  virtual void StartShake() = 0;

  CameraShakeSettings settings() const { return {&ShakeCurve, Duration, Speed, Magnitude, RotationDamper}; }
  // The running shake's licence and length: it goes on while this holds.
  bool GoesOn() const { return motion.elapsed < Duration && canUpdate; }

  CameraShakeMotion motion;
};
