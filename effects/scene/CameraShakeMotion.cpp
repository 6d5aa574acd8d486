#include "effects/scene/CameraShakeMotion.h"

#include <cmath>
#include <cstring>

#include "engine/core/SceneObject.h"
#include "engine/math/Noise.h"
#include "engine/math/Random.h"
#include "engine/math/Trig.h"

using namespace engine;

float CameraShakeMotion::DistanceDamper(float distance, float distanceForce) {
  if (distanceForce == 0) return distance <= 0 ? 1.0f : 0.0f;
  return 1 - Clamp01(distance / distanceForce);
}

void CameraShakeMotion::SetUp(const Transform& camera, const Vector3& shaker, float distanceForce) {
  elapsed = 0;
  const Vector3 cameraPosition = camera.position();
  originalCamRotation = camera.rotation().EulerAngles();
  direction = (shaker - cameraPosition).Normalized();
  time = 0;
  randomStart = Random::Range(-1000.0f, 1000.0f);
  distanceDamper = DistanceDamper(Vector3::Distance(cameraPosition, shaker), distanceForce);
  oldRotation = Vector3::Zero();
  CacheBase();
  shaken = Quaternion::FromEuler(originalCamRotation);
}

namespace {
// A camera at the root of its scene, the usual case, keeps its world pose in its local fields: the
// step reads and writes them directly instead of calling into the platform library four times.
Vector3 WorldPosition(const Transform& t, bool root) { return root ? t.localPosition : t.position(); }
Quaternion WorldRotation(const Transform& t, bool root) { return root ? t.localRotation : t.rotation(); }
void SetWorldPosition(Transform& t, bool root, const Vector3& p) {
  if (root) {
    t.localPosition = p;
    return;
  }
  t.SetPosition(p);
}
void SetWorldRotation(Transform& t, bool root, const Quaternion& q) {
  if (root) {
    t.localRotation = q;
    return;
  }
  t.SetRotation(q);
}

// Moves the sway's clock time on by advance and gives sin(time * speed) at the new time, as the sine
// of the old phase plus the step: the old phase's sine and cosine are worked out while the curve is
// still being read, and the step is small, so its own need no range reduction. That shortens the
// step's longest chain.
float AdvanceSway(float& time, float advance, float speed) {
  float phaseSin, phaseCos, stepSin, stepCos;
  Trig::SinCos(time * speed, phaseSin, phaseCos);
  time += advance;
  Trig::SinCos(advance * speed, stepSin, stepCos);
  return phaseSin * stepCos + phaseCos * stepSin;
}

// The rotation of the Euler angles base + jitter from the sines and cosines of the base's half-angles
// and the jitter's half-angles (radians).
Quaternion Shaken(const Trig::Float4& baseSin, const Trig::Float4& baseCos, const Trig::Float4& halfJitter) {
  Trig::Float4 jitterSin, jitterCos;
  Trig::SinCos(halfJitter, jitterSin, jitterCos);
  return Quaternion::FromHalfAngles(baseSin * jitterCos + baseCos * jitterSin, baseCos * jitterCos - baseSin * jitterSin);
}

// elapsed / duration, by a multiply with the inverse, which does not wait on elapsed; a shake that has
// run its duration still reads the curve at 1 or beyond, whatever the rounding.
float NormalisedTime(float elapsed, float duration) {
  const float t = elapsed * (1 / duration);
  return elapsed >= duration && t < 1 ? 1.0f : t;
}
}  // namespace

void CameraShakeMotion::Step(Transform& camera, const CameraShakeSettings& settings, float dt) {
  const bool root = camera.sceneObject().parent() == nullptr;
  elapsed += dt;
  const float t = NormalisedTime(elapsed, settings.duration);
  const float amp = (settings.curve ? settings.curve->ValueAt(t) : 0.0f) * distanceDamper;
  const float sway = AdvanceSway(time, amp * dt, settings.speed);
  SetWorldPosition(camera, root, WorldPosition(camera, root) + direction * (dt * sway * amp * settings.magnitude * -0.5f));

  // randomStart + t * Speed / 10, with the factor of elapsed found apart: the noise is the step's
  // other long chain (a floor and two table lookups deep), so it should not also wait on t.
  const float p = randomStart + elapsed * (settings.speed / (10 * settings.duration));
  const Noise::OnAxesAndDiagonal noise = Noise::PerlinOnAxesAndDiagonal(p, p + 1000, noiseCells);
  const float nA = noise.alongX, nB = noise.diagonal, nC = noise.alongY;

  // Someone else turned the camera since the last step: shake about its new rotation.
  const Quaternion current = WorldRotation(camera, root);
  if (!(Quaternion::Dot(shaken, current) > 0.999999f)) originalCamRotation = current.EulerAngles();

  // Compared as bits: a cache key, and cheaper than three float compares.
  if (std::memcmp(&baseRotation, &originalCamRotation, sizeof(Vector3)) != 0) CacheBase();

  // k = Magnitude * amp * sway; everything but the sway is multiplied in first, so that the sway,
  // the last to be known, waits on one multiply on its way to the rotation.
  const Trig::Float4 noiseFactors = {2 * nB - 1 + 0.5f, 2 * nA - 1 + 0.3f, 2 * nC - 1 + 0.3f, 0};
  const Trig::Float4 perSway = noiseFactors * (settings.magnitude * amp * settings.rotationDamper);
  const Trig::Float4 jitter = perSway * sway;
  oldRotation = {jitter[0], jitter[1], jitter[2]};
  shaken = Shaken(baseSin, baseCos, perSway * (kDegToRad * 0.5f) * sway);
  SetWorldRotation(camera, root, shaken);
}

void CameraShakeMotion::CacheBase() {
  baseRotation = originalCamRotation;
  Trig::SinCos(Quaternion::HalfAngles(baseRotation), baseSin, baseCos);
}
