#include "effects/scene/CameraShakeMotion.h"

#include <cmath>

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
}  // namespace

void CameraShakeMotion::Step(Transform& camera, const CameraShakeSettings& settings, float dt) {
  const bool root = camera.sceneObject().parent() == nullptr;
  elapsed += dt;
  const float t = elapsed / settings.duration;
  const float amp = (settings.curve ? settings.curve->ValueAt(t) : 0.0f) * distanceDamper;
  time += amp * dt;
  const float sway = Trig::Sin(time * settings.speed);
  SetWorldPosition(camera, root, WorldPosition(camera, root) + direction * (dt * sway * amp * settings.magnitude * -0.5f));

  const float p = randomStart + t * settings.speed / 10;
  const Noise::OnAxes nAC = Noise::PerlinOnAxes(p);  // at (p, 0) and (0, p)
  const float nA = nAC.alongX, nC = nAC.alongY;
  const float nB = Noise::PerlinOnDiagonal(p + 1000);

  // Someone else turned the camera since the last step: shake about its new rotation.
  const Quaternion current = WorldRotation(camera, root);
  if (!(Quaternion::Dot(shaken, current) > 0.999999f)) originalCamRotation = current.EulerAngles();

  const float k = settings.magnitude * amp * sway * settings.rotationDamper;
  oldRotation = {(2 * nB - 1 + 0.5f) * k, (2 * nA - 1 + 0.3f) * k, (2 * nC - 1 + 0.3f) * k};
  shaken = Quaternion::FromEuler(originalCamRotation + oldRotation);
  SetWorldRotation(camera, root, shaken);
}
