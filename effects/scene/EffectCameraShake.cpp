#include "effects/scene/EffectCameraShake.h"

#include "engine/io/Log.h"
#include "engine/player/Time.h"
#include "engine/render/Camera.h"

using namespace engine;

namespace {
constexpr const char* kFishCamera = "FishThreeCamera";
constexpr const char* kUnsetPose = "未赋值相机位置";

Ref<Transform> MainCameraTransform() {
  Camera* main = Camera::main();
  return main ? Ref<Transform>(&main->transform()) : Ref<Transform>();
}
}  // namespace

void EffectCameraShake::SetMainCamerPR(Vector3 position, Vector3 rotation) {
  MainCameraRotation = rotation;
  MainCameraPosition = position;
}

Ref<Transform> EffectCameraShake::ShakenCamera() const {
  if (InMainCameraMode()) return MainCameraTransform();
  if (Ref<SceneObject> fish = SceneObject::FindActive(kFishCamera)) return Ref<Transform>(&fish->transform());
  return MainCameraTransform();
}

void EffectCameraShake::PlayShake() {
  StopAllRoutines();
  // Nothing to shake: no rest pose to read either.
  if (!ShakenCamera()) return;
  GetCameraPosition();
  StartRoutine(Shake());
}

void EffectCameraShake::GetCameraPosition() {
  if (InMainCameraMode()) {
    if (Ref<Transform> main = MainCameraTransform()) ReadMainCameraPose(*main);
    return;
  }
  Ref<SceneObject> fish = SceneObject::FindActive(kFishCamera);
  if (!fish) return;
  m_cameraPosition = fish->transform().localPosition;
  m_cameraRotation = fish->transform().localEulerAngles();
}

// The statics win once set; until then the main camera's pose is taken and stored, with an error
// for each part that was not zero.
void EffectCameraShake::ReadMainCameraPose(const Transform& camera) {
  if (MainCameraPosition.Equals(Vector3::Zero())) {
    m_cameraPosition = camera.localPosition;
    if (!m_cameraPosition.Equals(Vector3::Zero())) {
      MainCameraPosition = m_cameraPosition;
      Log::Error(kUnsetPose);
    }
  } else {
    m_cameraPosition = MainCameraPosition;
  }
  if (!MainCameraRotation.Equals(Vector3::Zero())) {
    m_cameraRotation = MainCameraRotation;
    return;
  }
  m_cameraRotation = camera.localEulerAngles();
  if (m_cameraRotation.Equals(Vector3::Zero())) return;
  MainCameraRotation = m_cameraRotation;
  Log::Error(kUnsetPose);
}

Routine EffectCameraShake::Shake() {
  Ref<Transform> camera = ShakenCamera();
  if (!camera) co_return;
  motion.SetUp(*camera, transform().position(), DistanceForce);
  while (GoesOn()) {
    co_await wait::NextFrame();
    if (!camera) co_return;  // the camera went away during the shake
    motion.Step(*camera, settings(), static_cast<float>(Time::deltaTime()));
  }
  // A rest pose that moved by more than a unit meanwhile was set on purpose: end there.
  const Vector3 rememberedPosition = m_cameraPosition, rememberedRotation = m_cameraRotation;
  GetCameraPosition();
  const bool moved = Vector3::Distance(rememberedPosition, m_cameraPosition) > 1;
  camera->localPosition = moved ? m_cameraPosition : rememberedPosition;
  camera->SetLocalEulerAngles(moved ? m_cameraRotation : rememberedRotation);
}

static const bool registered = [] {
  CameraShakeBase::Register<EffectCameraShake>("EffectCameraShake")
      .Field("IsUseMainCamera", &EffectCameraShake::IsUseMainCamera)
      .Field("ShakeIn3d", &EffectCameraShake::ShakeIn3d);
  return true;
}();
