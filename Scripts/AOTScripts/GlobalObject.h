#pragma once
// The persistent root component on the object "GlobalObject", which survives scene loads. Everything
// global hangs under it: FoldableScreenManager, the global singletons and the network-state windows.
// It carries what the launcher hands to the logic module and receives the native SDK messages.
#include <cstdint>
#include <memory>
#include <string>

#include "Scripts/AOTScripts/UINetStateWindow/NetStateWindow.h"
#include "Scripts/Oltrave/Base/ISdkMgr.h"
#include "Scripts/Oltrave/Base/SingletonObject.h"
#include "engine/core/InterfaceRef.h"

namespace Vantor {

class KessaDownloader;

class GlobalObject : public SingletonObject<GlobalObject> {
 public:
  static constexpr const char* TEMPLATE_PATH = "Window/NetStateWindow";

  engine::InterfaceRef<ISdkMgr> sdkMgr;
  // The code package's share of the combined start-up download, and its size in bytes.
  float dllAssetPercent = 0;
  int64_t dllAssetTotalBytes = 0;
  // The login downloader assembled during the code-package download; the logic module starts it.
  std::shared_ptr<KessaDownloader> loginAssetDwnloader;

  // Creates the root when none is alive; otherwise does nothing.
  static void Initialize();
  // Destroys the root at once, with everything under it.
  static void DestroyInstance();

  // The window set, instantiated under the root on first use; null (with an error line) when the
  // template is missing or has no NetStateWindow on its root.
  NetStateWindow* netStateWindow();

  void OnReceivedFromAndroid(const std::string& msg);
  void OnReceivedFromIOS(const std::string& msg);

 protected:
  void OnWake() override;

 private:
  engine::Ref<NetStateWindow> mNetStateWindow;
};

}  // namespace Vantor
