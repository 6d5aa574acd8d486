#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"

#include "engine/core/Scenes.h"
#include "engine/io/Log.h"

namespace Vantor {

engine::RoutineHandle FileSystemMgr::StartGlobalCoroutine(engine::Routine func) { return StartRoutine(std::move(func)); }

void FileSystemMgr::StopGlobalCoroutine(const engine::RoutineHandle& co) { StopRoutine(co); }

void FileSystemMgr::LoadLogin() { LoadScene(LOGIN_SCENE); }

void FileSystemMgr::LoadScene(const std::string& name) {
  engine::Scenes::LoadAsync(name);
  engine::Log::Info("LoadScene:" + name);
}

}  // namespace Vantor
