#pragma once
// One running camera shake: the state of the shake routine and its per-frame step, shared by both
// shake components. The camera sways along the line from itself to the shaking object, damped by
// distance, while noise jitters its rotation about a base rotation that follows outside changes.
#include "engine/core/Transform.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Noise.h"

struct CameraShakeSettings {
  const engine::AnimationCurve* curve = nullptr;
  float duration = 2;
  float speed = 22;
  float magnitude = 1;
  float rotationDamper = 2;
};

struct CameraShakeMotion {
  float elapsed = 0;
  engine::Vector3 originalCamRotation;
  engine::Vector3 direction;
  float time = 0;
  float randomStart = 0;
  float distanceDamper = 0;
  engine::Vector3 oldRotation;
  // The rotation of originalCamRotation + oldRotation, as last set on the camera: the next step's
  // test compares against it without turning the angles into a rotation again.
  engine::Quaternion shaken;
  // The sines and cosines of the half-angles of baseRotation, which is originalCamRotation as last
  // seen: the rotation of base + jitter comes from them and the jitter's own by the angle-sum rule,
  // and the jitter is small enough that its sines need no range reduction.
  engine::Vector3 baseRotation;
  engine::Trig::Float4 baseSin = {0, 0, 0, 0}, baseCos = {1, 1, 1, 1};
  // The noise's point moves about a fiftieth of a cell per frame: its cells' gradients are kept.
  engine::Noise::CellGradients noiseCells;

  // The routine's set-up for a camera and the world position of the shaking object.
  void SetUp(const engine::Transform& camera, const engine::Vector3& shaker, float distanceForce);
  // One frame of the shake with that frame's delta time.
  void Step(engine::Transform& camera, const CameraShakeSettings& settings, float dt);

  // Takes originalCamRotation as the base and its half-angles' sines and cosines.
  void CacheBase();

  // 1 near the camera, down to 0 at distanceForce and beyond; a distanceForce of 0 damps everything
  // but a shaker on the camera itself.
  static float DistanceDamper(float distance, float distanceForce);
};
