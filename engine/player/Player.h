#pragma once
// The frame loop. One frame runs: time advance; pumps (network, package manager); pending scene
// switches; first frame of new components; fixed steps; update; delayed calls; routines; late update;
// end-of-frame waits; deferred destroys.
//
// A Player owns the engine's world: making one starts a fresh world, destroying it tears the world
// down (every destruction handler runs). Time comes from a clock: the real clock in the application, a
// virtual one in tests, where Step(dt) makes timed behaviour exact and fast.
#include <functional>

namespace engine {

class Player {
 public:
  enum class ClockKind { Real, Virtual };
  explicit Player(ClockKind clock = ClockKind::Virtual);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  static Player* Current();

  // Virtual clock: advances the clock by dt seconds and runs one frame.
  void Step(double dt);
  // Virtual clock: runs frames of dt until done() holds or maxFrames ran; true when done() held.
  bool StepUntil(const std::function<bool()>& done, double dt = 1.0 / 60, int maxFrames = 100000);
  // Real clock: runs one frame with the real time elapsed since the previous one.
  void Frame();
  // Real clock: runs frames capped at fps until done() holds or maxSeconds pass (0: no limit);
  // true when done() held.
  bool RunUntil(const std::function<bool()>& done, double fps, double maxSeconds);

  // Per-frame pumps of the platform (network results, package manager), in the order added.
  static int AddPump(std::function<void()> pump);
  static void RemovePump(int id);

 private:
  void RunFrame(double dt);
  ClockKind clock_;
  double lastReal_ = 0;
};

}  // namespace engine
