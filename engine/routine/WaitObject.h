#pragma once
// A custom wait object: a routine that awaits it is resumed once keepWaiting() turns false. It is
// tested at once (an already satisfied wait object does not suspend) and then once per frame.
namespace engine {

class WaitObject {
 public:
  virtual ~WaitObject() = default;
  virtual bool keepWaiting() = 0;
};

}  // namespace engine
