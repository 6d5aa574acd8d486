#pragma once
// One running camera shake: the state of the shake routine and its per-frame step, shared by both
// shake components. The camera sways along the line from itself to the shaking object, damped by
// distance, while noise jitters its rotation about a base rotation that follows outside changes.
#include "engine/core/Transform.h"
#include "engine/math/AnimationCurve.h"

struct CameraShakeSettings {
  const engine::AnimationCurve* curve = nullptr;
  float duration = 2;
  float speed = 22;
  float magnitude = 1;
  float rotationDamper = 2;
};

class CameraShakeMotion {
 public:
  float elapsed = 0;
  engine::Vector3 originalCamRotation;
  engine::Vector3 direction;
  float time = 0;
  float randomStart = 0;
  float distanceDamper = 0;
  engine::Vector3 oldRotation;

  // The routine's set-up for a camera and the world position of the shaking object.
  void SetUp(const engine::Transform& camera, const engine::Vector3& shaker, float distanceForce);
  // One frame of the shake with that frame's delta time.
  void Step(engine::Transform& camera, const CameraShakeSettings& settings, float dt);

  // 1 near the camera, down to 0 at distanceForce and beyond; a distanceForce of 0 damps everything
  // but a shaker on the camera itself.
  static float DistanceDamper(float distance, float distanceForce);

 private:
  // The rotation this motion last set on the camera: a camera turned since by someone else is told
  // by comparing with it, without turning the angles into a rotation again.
  engine::Quaternion shaken_;
};
