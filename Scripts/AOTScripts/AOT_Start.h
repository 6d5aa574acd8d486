#pragma once
// The start scene's component: its start routine drives the whole start-up (root object, network
// gate, simulated progress, content-server address, asset-system start, key table, code package and
// logic module, entry call) and it offers the loading-screen operations the logic module calls later.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"

namespace engine::hotupdate {
class CodeModule;
}
namespace kessa {
class Package;
}

namespace Vantor {

class AOT_Start : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> loadingImage;
  engine::Ref<engine::Slider> slider;
  engine::Ref<engine::SceneObject> sliderImage;
  engine::Ref<engine::Label> txtProgress;
  engine::Ref<engine::SceneObject> logoDefault;
  engine::Ref<engine::SceneObject> logoPc;
  engine::Ref<engine::SceneObject> levelStartor, lobbyNode, preloadNode, netStatusNode;

  static constexpr const char* CSHARP_PACKAGE_NAME = "CSharpPackage";

  // The loaded logic module and the code package's version; they outlive every scene change.
  static inline std::shared_ptr<engine::hotupdate::CodeModule> LogicDLL;
  static inline std::string LogicDLLVersion;

  void Hide();
  void HideSlider();
  static void SetResolutionForPC();
  static void CallFunc(const std::string& typeName, const std::string& funcName);

  // The running start routine (for the player that hosts the start scene).
  const engine::RoutineHandle& startRoutine() const { return mStartRoutine; }

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Routine CoStart();
  engine::Routine CoVirtualSlider();
  engine::Routine WaitWhileDialogVisible();
  engine::Routine ShowLostAndWait();

  // The code package and the logic module.
  engine::Routine CoLoadAllDLL();
  engine::Routine CoLoadDLLAsset();
  engine::Routine CoLoadDLL(std::string dllAddress);
  void LoadMetadataForAOTAssemblyList();
  void LoadMetadataForAOTAssembly(const std::string& dllName);

  engine::RoutineHandle mStartRoutine;
  std::shared_ptr<kessa::Package> _csharpPackage;
};

}  // namespace Vantor
