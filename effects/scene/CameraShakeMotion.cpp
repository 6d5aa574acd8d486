/*
 * SetUp captures the base rotation, sway direction and damping once, and Step advances the shake
 * by one frame from that state, so SetUp has to come before the first Step. Position moves by
 * increments from wherever the camera is now, while rotation is rebuilt from the base angles plus
 * a fresh offset, so the jitter does not pile up.
 */
#include "effects/scene/CameraShakeMotion.h"

#include <cmath>

#include "engine/math/Noise.h"
#include "engine/math/Random.h"

using namespace engine;

float CameraShakeMotion::DistanceDamper(float distance, float distanceForce) {
  if (distanceForce == 0) return distance <= 0 ? 1.0f : 0.0f;
  // With a force of 100, a distance of 25 gives 0.75, and 150 clamps to 0.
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
  shaken_ = Quaternion::FromEuler(originalCamRotation);
}

void CameraShakeMotion::Step(Transform& camera, const CameraShakeSettings& settings, float dt) {
  elapsed += dt;
  const float t = elapsed / settings.duration;
  const float amp = (settings.curve ? settings.curve->ValueAt(t) : 0.0f) * distanceDamper;
  // The sway's phase advances by time scaled with the amplitude, so the swing slows down as the
  // curve fades.
  time += amp * dt;
  const float sway = std::sin(time * settings.speed);
  camera.SetPosition(camera.position() + direction * (dt * sway * amp * settings.magnitude * -0.5f));

  const float p = randomStart + t * settings.speed / 10;
  const float nA = Noise::Perlin(p, 0);
  const float nB = Noise::Perlin(p + 1000, p + 1000);
  const float nC = Noise::Perlin(0, p);

  // Someone else turned the camera since the last step: shake about its new rotation.
  const Quaternion current = camera.rotation();
  if (!(Quaternion::Dot(shaken_, current) > 0.999999f)) originalCamRotation = current.EulerAngles();

  const float k = settings.magnitude * amp * sway * settings.rotationDamper;
  oldRotation = {(2 * nB - 1 + 0.5f) * k, (2 * nA - 1 + 0.3f) * k, (2 * nC - 1 + 0.3f) * k};
  shaken_ = Quaternion::FromEuler(originalCamRotation + oldRotation);
  camera.SetRotation(shaken_);
}
