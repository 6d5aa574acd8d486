#pragma once
// Frame time as the frame loop advanced it: scaled and real frame time, time since start-up, the time
// scale and the frame count. Written by the Player only.
namespace engine {

class Time {
 public:
  static double deltaTime() { return state().delta; }
  static double unscaledDeltaTime() { return state().unscaledDelta; }
  static double time() { return state().time; }
  static double unscaledTime() { return state().unscaledTime; }
  static double realtimeSinceStartup();
  static double timeScale() { return state().scale; }
  static void SetTimeScale(double scale) { state().scale = scale < 0 ? 0 : scale; }
  static long long frameCount() { return state().frame; }
  static double fixedDeltaTime() { return state().fixedDelta; }

  struct State {
    double delta = 0, unscaledDelta = 0, time = 0, unscaledTime = 0;
    double scale = 1, fixedDelta = 0.02, fixedTime = 0;
    long long frame = 0;
    double (*realNow)() = nullptr;  // the clock's reading since start-up
  };
  static State& state();
  static void Reset();
};

}  // namespace engine
