#include "Tamrix_Start.h"

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/Oltrave/FileSystem/FileSystemMgr.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/core/TextAsset.h"
#include "engine/hotupdate/ModuleExports.h"
#include "engine/io/Log.h"

namespace Vantor {
namespace {

// Runs on the root object, which outlives the start scene.
engine::Routine OpenLogin() {
  co_await engine::wait::NextFrame();
  if (FileSystemMgr* fileSystem = FileSystemMgr::Get()) fileSystem->LoadLogin();
}

}  // namespace

void Tamrix_Start::Run() {
  engine::Log::Info("Tamrix_Start.Run: the logic module has taken over");
  StreamMgr* facade = StreamMgr::Get();
  engine::Ref<engine::TextAsset> hello = facade ? facade->GetAsset<engine::TextAsset>("hello_txt") : nullptr;
  engine::Log::Info(std::string("Tamrix_Start.Run: hello_txt says \"") + std::string(hello ? hello->text() : "") + "\"");
  if (GlobalObject* root = GlobalObject::Get()) root->StartRoutine(OpenLogin());
}

}  // namespace Vantor

namespace {
namespace hu = engine::hotupdate;
constexpr hu::ExportedMethod kStartMethods[] = {{"Run", &Vantor::Tamrix_Start::Run}};
constexpr hu::ExportedType kTypes[] = {hu::ExportType("Vantor.Tamrix_Start", kStartMethods)};
}  // namespace

VANTOR_MODULE_EXPORTS(kTypes)
