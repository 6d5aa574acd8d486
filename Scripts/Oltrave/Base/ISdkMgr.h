#pragma once
// Contract of the platform SDK manager, implemented by the logic module, which receives the text
// messages of the Android and iOS sides through the root object.
#include <string>

namespace Vantor {

class ISdkMgr {
 public:
  virtual ~ISdkMgr() = default;
  virtual void OnReceivedFromAndroid(std::string msg) = 0;
  virtual void OnReceivedFromIOS(std::string msg) = 0;
};

}  // namespace Vantor
