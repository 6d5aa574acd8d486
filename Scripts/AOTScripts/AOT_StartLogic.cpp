// The logic-module loader of the start component, after the asset system has started:
//   CoLoadAllDLL: bring the code package up to date (CoLoadDLLAsset); when no module is loaded yet,
//   load "Assembly-Logic" with its symbols (CoLoadDLL), supplement the metadata of the assemblies of
//   "PatchedAOTAssemblyList", and record the code package's version. The module runs only when its
//   signature ("Assembly-Logic_sig") verifies against the trusted public key, the built-in text
//   "logic_public_key", and covers the module's SHA-256 together with the code package's active
//   version; otherwise the module counts as one that cannot be read. So an older module replayed
//   under a new version name is refused, while an older release the server activates again, with
//   its own signature, loads: the package follows the version the server names, rollbacks included.
//   CallFunc: the entry, a public static method found by type name (or under "Vantor.").
#include "Scripts/AOTScripts/AOT_Start.h"

#include "Scripts/AOTScripts/GlobalObject.h"
#include "Scripts/AOTScripts/KessaDwnloaderProcessForDLL.h"
#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/Base/PerformanceRecorder.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "engine/hotupdate/CodeModule.h"
#include "engine/hotupdate/MetadataRegistry.h"
#include "engine/hotupdate/ModuleLoader.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Log.h"
#include "engine/kessa/Manager.h"

namespace Vantor {
namespace {

constexpr const char* kPublicKeyResource = "logic_public_key";

// The bytes of a raw file read asynchronously; empty when the location is missing or unreadable.
struct RawRead {
  std::shared_ptr<kessa::RawFileLoad> handle;
  std::vector<uint8_t> Bytes() const {
    auto bytes = handle ? handle->bytes() : std::nullopt;
    return bytes ? std::move(*bytes) : std::vector<uint8_t>();
  }
};

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// The module when its signature holds for its bytes and the code package's version; none otherwise
// (the refusal logged once, by the loader).
std::shared_ptr<engine::hotupdate::CodeModule> LoadSignedModule(const std::vector<uint8_t>& bytes,
                                                                const std::vector<uint8_t>& signature,
                                                                const std::vector<uint8_t>& symbols,
                                                                const std::string& version,
                                                                const std::string& dllAddress) {
  engine::Ref<engine::TextAsset> key = engine::BuiltinResources::LoadText(kPublicKeyResource);
  auto result = engine::hotupdate::ModuleLoader::LoadVerified(bytes, signature, key ? key->text() : "", version, symbols);
  if (!result) return nullptr;
  engine::Log::Info("AOT_Start CoLoadDLL success:" + dllAddress);
  return result.Module();
}

}  // namespace

engine::Routine AOT_Start::ShowLostAndWait() {
  GlobalObject* root = GlobalObject::Get();
  NetStateWindow* window = root ? root->netStateWindow() : nullptr;
  if (window) window->ShowNetStateLost();
  co_await WaitWhileDialogVisible();
}

engine::Routine AOT_Start::CoLoadAllDLL() {
  co_await StartRoutine(CoLoadDLLAsset());
  if (!_csharpPackage) co_return;
  if (LogicDLL) {
    co_await engine::wait::NextFrame();
    co_return;
  }
  co_await StartRoutine(CoLoadDLL(BaseAppSetting::LogicDLLName));
  LoadMetadataForAOTAssemblyList();
  LogicDLLVersion = _csharpPackage->activeVersion();
  co_await engine::wait::NextFrame();
}

engine::Routine AOT_Start::CoLoadDLLAsset() {
  PerformanceRecorder::Begin("CoLoadDLLAsset");
  PerformanceRecorder::Begin("CoLoadDLLAsset GetCSharpInitCoroutine");
  StreamMgr* facade = StreamMgr::Get();
  engine::RoutineHandle codeSetup;
  if (facade) codeSetup = facade->GetCSharpInitCoroutine();
  co_await codeSetup;
  _csharpPackage = kessa::Manager::IsSetUp() ? kessa::Manager::FindPackage(CSHARP_PACKAGE_NAME) : nullptr;
  if (!_csharpPackage) {
    engine::Log::Error("AOT_Start CoLoadDLLAsset csharp package not found");
    PerformanceRecorder::End();
    PerformanceRecorder::End();
    co_return;
  }
  PerformanceRecorder::End();
  PerformanceRecorder::Begin("CoLoadDLLAsset CoDownload");
  auto process = std::make_shared<KessaDwnloaderProcessForDLL>();
  process->endMsg = "正在进入游戏";
  co_await StartRoutine(process->CoDownload(slider, txtProgress));
  engine::Log::Info("AOT_Start CoLoadDLLAsset finished");
  PerformanceRecorder::End();
  PerformanceRecorder::End();
}

engine::Routine AOT_Start::CoLoadDLL(std::string dllAddress) {
  bool success = false;
  PerformanceRecorder::Begin("AOT_Start.CoLoadDLL");
  if (_csharpPackage && _csharpPackage->HasLocation(dllAddress)) {
    RawRead module{_csharpPackage->OpenRawFileAsync(dllAddress, 0)};
    // The signature is ours, not a step of the load: it is read beside the module, costing no frame.
    RawRead sig;
    if (_csharpPackage->HasLocation(dllAddress + "_sig")) sig.handle = _csharpPackage->OpenRawFileAsync(dllAddress + "_sig", 0);
    co_await *module.handle;
    std::vector<uint8_t> symbols;
    if (_csharpPackage->HasLocation(dllAddress + "_pdb")) {
      RawRead pdb{_csharpPackage->OpenRawFileAsync(dllAddress + "_pdb", 0)};
      co_await *pdb.handle;
      symbols = pdb.Bytes();
      pdb.handle->Release();
    }
    std::vector<uint8_t> bytes = module.Bytes();
    if (!bytes.empty()) {
      std::vector<uint8_t> signature;
      if (sig.handle) {
        // Read beside the module, it is done by now; waiting on it anyway would cost a frame.
        if (!sig.handle->isDone()) co_await *sig.handle;
        signature = sig.Bytes();
      }
      LogicDLL = LoadSignedModule(bytes, signature, symbols, _csharpPackage->activeVersion(), dllAddress);
      success = LogicDLL != nullptr;
    }
    module.handle->Release();
    if (sig.handle) sig.handle->Release();
  }
  PerformanceRecorder::End();
  if (!success) co_await StartRoutine(ShowLostAndWait());
  co_await engine::wait::NextFrame();
}

void AOT_Start::LoadMetadataForAOTAssemblyList() {
  PerformanceRecorder::Begin("AOT_Start LoadMetadataForAOTAssemblyList");
  if (_csharpPackage && _csharpPackage->HasLocation("PatchedAOTAssemblyList")) {
    auto list = _csharpPackage->OpenRawFile("PatchedAOTAssemblyList");
    std::string text = list->text().value_or("");
    size_t start = 0;
    while (true) {
      size_t end = text.find('\n', start);
      std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      for (size_t at; (at = piece.find(".dll")) != std::string::npos;) piece.erase(at, 4);
      std::erase(piece, '\r');
      LoadMetadataForAOTAssembly(piece);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    list->Release();
  } else {
    engine::Log::Error("PatchedAOTAssemblyList_txt not exist");
  }
  PerformanceRecorder::End();
}

void AOT_Start::LoadMetadataForAOTAssembly(const std::string& dllName) {
  if (IsBlank(dllName)) return;
  std::optional<std::vector<uint8_t>> bytes;
  if (_csharpPackage && _csharpPackage->HasLocation(dllName)) {
    auto file = _csharpPackage->OpenRawFile(dllName);
    bytes = file->bytes();
    file->Release();
  }
  if (!bytes || bytes->empty()) {
    engine::Log::Error("AOT_Start LoadMetadataForAOTAssembly failed:" + dllName);
    return;
  }
  // The result is not tested: a refused image is logged by the runtime.
  engine::hotupdate::MetadataRegistry::Global().Load(*bytes, engine::hotupdate::MetadataMode::Superset);
}

void AOT_Start::CallFunc(const std::string& typeName, const std::string& funcName) {
  if (!LogicDLL) {
    engine::Log::Error("LogicDLL not exist typeName=" + typeName + " funcName=" + funcName);
    return;
  }
  auto type = LogicDLL->FindType(typeName);
  if (!type) type = LogicDLL->FindType("Vantor." + typeName);
  if (!type) {
    engine::Log::Error("Tamrix_Start type load failed");
    return;
  }
  auto method = type->FindMethod(funcName);
  if (!method) {
    engine::Log::Error("DLL func not found:" + funcName);
    return;
  }
  method->Invoke();
}

}  // namespace Vantor
