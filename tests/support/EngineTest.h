#pragma once
// Fixture of tests that run the engine: a fresh world on a virtual clock, a log capture, and
// temporary writable, shipped and built-in resource folders set as the application's folders.
#include <gtest/gtest.h>

#include <memory>

#include "LogCapture.h"
#include "TempDir.h"
#include "engine/player/Player.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  // Runs one frame of dt seconds.
  void Step(double dt = 1.0 / 60) { player->Step(dt); }
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) Step(dt);
  }
  bool StepUntil(const std::function<bool()>& done, double dt = 1.0 / 60, int maxFrames = 100000) {
    return player->StepUntil(done, dt, maxFrames);
  }

  TempDir temp;
  std::filesystem::path writable, shipped, resources;
  LogCapture log;
  std::unique_ptr<engine::Player> player;
};

}  // namespace testing_support
