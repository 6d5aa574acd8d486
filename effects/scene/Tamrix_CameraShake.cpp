/*
 * Runs a camera shake as a routine on the camera's local pose. PlayShake stops the running
 * routine, checks that the object is on screen, zeroes the pose and starts Shake. Shake then steps
 * the inherited motion once per frame until GoesOn says no.
 */
#include "effects/scene/Tamrix_CameraShake.h"

#include "engine/player/Screen.h"
#include "engine/player/Time.h"

using namespace engine;

void Tamrix_CameraShake::PlayShake() {
  StopAllRoutines();
  if (!targetCamera || !OnScreen()) return;
  Transform& camera = targetCamera->transform();
  // Zeroed first, so that the new shake does not start from the offset at which a stopped one left
  // the camera.
  camera.localPosition = Vector3::Zero();
  camera.localRotation = Quaternion::Identity();
  StartRoutine(Shake());
}

bool Tamrix_CameraShake::OnScreen() const {
  // The edges count as on screen; the depth is not looked at.
  const Vector3 point = targetCamera->WorldToScreenPoint(transform().position());
  return point.x >= 0 && point.y >= 0 && point.x <= static_cast<float>(Screen::width()) &&
         point.y <= static_cast<float>(Screen::height());
}

Routine Tamrix_CameraShake::Shake() {
  // Kept as a Ref across the waits, so that the loop can notice a camera destroyed between two
  // frames.
  Ref<Transform> camera(&targetCamera->transform());
  motion.SetUp(*camera, transform().position(), DistanceForce);
  while (GoesOn()) {
    motion.Step(*camera, settings(), static_cast<float>(Time::deltaTime()));
    co_await wait::NextFrame();
    if (!camera) co_return;  // the camera went away during the shake
  }
  camera->localPosition = Vector3::Zero();
  camera->localRotation = Quaternion::Identity();
}

static const bool registered = [] {
  CameraShakeBase::Register<Tamrix_CameraShake>("Tamrix_CameraShake").Field("targetCamera", &Tamrix_CameraShake::targetCamera);
  return true;
}();
