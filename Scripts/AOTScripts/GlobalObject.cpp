/*
 * Keeps one root object alive across scene loads and builds the network windows under it on
 * demand. Initialize attaches the component, and OnWake makes the object persistent and registers
 * the foldable-screen singleton. SDK messages go on to sdkMgr, or end as an error line when none
 * is set.
 */
#include "Scripts/AOTScripts/GlobalObject.h"

#include "Scripts/Oltrave/Base/Constant.h"
#include "Scripts/Oltrave/Base/FoldableScreenManager.h"
#include "Scripts/Oltrave/Base/SceneObjectExtensionBase.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Log.h"

namespace Vantor {

void GlobalObject::Initialize() {
  if (instance) return;
  engine::SceneObject::Create(Constant::GlobalObjectName)->Attach<GlobalObject>();
}

void GlobalObject::DestroyInstance() {
  GlobalObject* current = instance.get();
  if (!current) return;
  engine::DestroyNow(&current->sceneObject());
  // Initialize returns early while instance is set, so it is cleared before a new root can be
  // made; CoStart calls the two in that order.
  instance.reset();
  _isCreated = false;
}

void GlobalObject::OnWake() {
  SingletonObject<GlobalObject>::OnWake();
  sceneObject().KeepAcrossLoads();
  SceneObjectExtensionBase::RegisterSingleton<FoldableScreenManager>(sceneObject());
}

NetStateWindow* GlobalObject::netStateWindow() {
  if (mNetStateWindow) return mNetStateWindow.get();
  engine::Ref<engine::Template> tmpl = engine::BuiltinResources::LoadTemplate(TEMPLATE_PATH);
  engine::Ref<engine::SceneObject> spawned = tmpl ? tmpl->Spawn(&sceneObject()) : nullptr;
  engine::Ref<NetStateWindow> windows = spawned ? spawned->Find<NetStateWindow>() : nullptr;
  if (!windows) {
    // Nothing is cached on failure and CoVirtualSlider asks again each frame, so a leftover spawn
    // would pile up under the root.
    if (spawned) engine::DestroyNow(spawned);
    engine::Log::Error("UINetStateWindow load failed");
    return nullptr;
  }
  mNetStateWindow = windows;
  return mNetStateWindow.get();
}

void GlobalObject::OnReceivedFromAndroid(const std::string& msg) {
  if (ISdkMgr* sdk = sdkMgr.get()) return sdk->OnReceivedFromAndroid(msg);
  engine::Log::Error("GlobalObject sdkMgr not exist");
}

void GlobalObject::OnReceivedFromIOS(const std::string& msg) {
  if (ISdkMgr* sdk = sdkMgr.get()) return sdk->OnReceivedFromIOS(msg);
  // The length, never the message: SDK messages can carry login tokens.
  engine::Log::Error("GlobalObject sdkMgr not exist:" + std::to_string(msg.size()) + " bytes");
}

}  // namespace Vantor
