#pragma once
// A custom wait object: a routine that awaits it is resumed once keepWaiting() turns false. It is
// tested once per frame from the frame after the await, so even a satisfied one costs a frame.
namespace engine {

class WaitObject {
 public:
  virtual ~WaitObject() = default;
  virtual bool keepWaiting() = 0;
};

}  // namespace engine
