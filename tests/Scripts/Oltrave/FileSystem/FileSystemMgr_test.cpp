/*
 * Drives the asset system's host frame by frame: how it is reached through the persistent root,
 * how it loads scenes and how long its routines run. The root has to exist before the host is
 * asked for, since Get gives null without it. CountFrames is the probe, its counter rising only
 * while its routine is being run.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "engine/core/Scenes.h"
#include "engine/core/World.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

class FileSystemMgrTest : public EngineTest {
 protected:
  Ref<SceneObject> MakeRoot() {
    auto root = SceneObject::Create("GlobalObject");
    root->KeepAcrossLoads();
    return root;
  }
};

// Counts once before the first wait and then once a frame. The counter is held by pointer, so it
// must outlive the routine.
Routine CountFrames(int* frames) {
  for (;;) {
    ++*frames;
    co_await wait::NextFrame();
  }
}

TEST_F(FileSystemMgrTest, WithoutTheRootThereIsNoHost) { EXPECT_EQ(FileSystemMgr::Get(), nullptr); }

TEST_F(FileSystemMgrTest, LoadLoginLoadsTheLoginSceneAsynchronouslyAndLogsIt) {
  temp.Write("resources/Tamrix_NewLogin.scene", R"({"objects": [{"name": "LoginRoot"}]})");
  MakeRoot();
  FileSystemMgr::Get()->LoadLogin();
  EXPECT_EQ(log.texts(LogLevel::Info), std::vector<std::string>{"LoadScene:Tamrix_NewLogin"});
  EXPECT_NE(Scenes::activeSceneName(), "Tamrix_NewLogin");
  EXPECT_TRUE(StepUntil([] { return Scenes::activeSceneName() == "Tamrix_NewLogin"; }, 1.0 / 60, 10));
  EXPECT_TRUE(SceneObject::FindActive("LoginRoot") != nullptr);
  EXPECT_TRUE(FileSystemMgr::Get() != nullptr);  // the host lives on under the persistent root
}

TEST_F(FileSystemMgrTest, AGlobalRoutineGoesOnAcrossSceneLoadsAndStopsWithTheRoot) {
  temp.Write("resources/Lobby.scene", R"({"objects": [{"name": "LobbyRoot"}]})");
  auto root = MakeRoot();
  int frames = 0;
  RoutineHandle co = FileSystemMgr::Get()->StartGlobalCoroutine(CountFrames(&frames));
  FileSystemMgr::Get()->LoadScene("Lobby");
  ASSERT_TRUE(StepUntil([] { return Scenes::activeSceneName() == "Lobby"; }, 1.0 / 60, 10));
  // Taken after the load, because the number of frames the load needs is not fixed.
  const int before = frames;
  Frames(5);
  EXPECT_EQ(frames, before + 5);
  DestroyNow(root);
  Frames(5);
  EXPECT_EQ(frames, before + 5);
  EXPECT_TRUE(co.IsDone());
}

TEST_F(FileSystemMgrTest, StopGlobalCoroutineStopsOnlyThatRoutine) {
  MakeRoot();
  int a = 0, b = 0;
  FileSystemMgr* host = FileSystemMgr::Get();
  RoutineHandle first = host->StartGlobalCoroutine(CountFrames(&a));
  host->StartGlobalCoroutine(CountFrames(&b));
  host->StopGlobalCoroutine(first);
  Frames(3);
  // A routine runs up to its first wait inside the start call, so a is already 1 when it is
  // stopped, while b gets 1 + 3 = 4.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 4);
}

}  // namespace
