#pragma once
// The start-up tests open the start scene of the demo's built-in resources the way the player does
// and work on its start component.
#include <gtest/gtest.h>

#include "Scripts/AOTScripts/AOT_Start.h"
#include "engine/core/Scenes.h"
#include "engine/core/World.h"

namespace start_scene_test {

// Loads the scene "Start" and gives its start component; none when the scene has none.
inline engine::Ref<Vantor::AOT_Start> OpenStartScene() {
  EXPECT_TRUE(engine::Scenes::LoadNow("Start"));
  engine::Scene& scene = engine::World::Get().activeScene();
  for (size_t i = 0; i < scene.rootCount(); ++i)
    if (auto start = scene.root(i).FindInChildren<Vantor::AOT_Start>(true)) return start;
  return {};
}

}  // namespace start_scene_test
