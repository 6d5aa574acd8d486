/*
 * Builds the engine's surroundings for a test and takes them down again. Global application and
 * screen state is reset and pointed at fresh folders before the player is made.
 */
#include "EngineTest.h"

#include "engine/io/BuiltinResources.h"
#include "engine/player/Application.h"
#include "engine/player/Screen.h"

namespace testing_support {

EngineTest::EngineTest()
    : writable(temp / "data"), shipped(temp / "shipped"), resources(temp / "resources"),
      log(std::getenv("VANTOR_TEST_ECHO") != nullptr) {
  std::filesystem::create_directories(writable);
  std::filesystem::create_directories(shipped);
  std::filesystem::create_directories(resources);
  engine::Application::Reset();
  engine::Screen::Reset();
  engine::Application::SetWritableFolder(writable);
  engine::Application::SetShippedFolder(shipped);
  engine::Application::SetDataPath(temp.path());
  engine::BuiltinResources::SetRoot(resources);
  player = std::make_unique<engine::Player>(engine::Player::ClockKind::Virtual);
}

// The player goes first, while the log capture and the temporary folders still exist.
EngineTest::~EngineTest() { player.reset(); }

}  // namespace testing_support
