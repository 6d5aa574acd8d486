#include <gtest/gtest.h>

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/Oltrave/FileSystem/Downloader/DownloadContentTest.h"
#include "engine/core/Scenes.h"
#include "engine/core/World.h"
#include "engine/hotupdate/CodeModule.h"
#include "engine/hotupdate/MetadataImage.h"
#include "engine/hotupdate/MetadataRegistry.h"
#include "engine/io/Ed25519.h"
#include "engine/io/Files.h"

using namespace engine;
using namespace Vantor;
using kessa::AssetType;

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }
std::vector<uint8_t> Data(const std::string& s) { return {s.begin(), s.end()}; }

// The start scene against served packages whose code package holds a logic module (the sample
// module of the hot-update tests), signed with a key pair of the test's own.
class LogicLoaderTest : public download_test::DownloadContentTest {
 protected:
  struct Code {
    bool module = true;
    bool signedByOtherKey = false;
    bool symbols = true;
    std::string list = "mscorlib.dll\r\nSystem.Core.dll\r\n";
  };

  LogicLoaderTest() {
    keys = *Ed25519::GenerateKeyPair();
    temp.Write("resources/logic_public_key.txt", keys.publicKeyPem);
    moduleBytes = *files::ReadBytes(HOTUPDATE_SAMPLE_MODULE);
  }

  void Publish(const Code& c, const std::string& version = "v1") {
    code = {{"CSharpPackage", version}, {}};
    if (c.module) {
      code.content.AddRaw("Assembly-Logic", Bytes(moduleBytes));
      const std::string signer = c.signedByOtherKey ? Ed25519::GenerateKeyPair()->privateKeyPem : keys.privateKeyPem;
      code.content.AddRaw("Assembly-Logic_sig", Bytes(*Ed25519::Sign(moduleBytes, signer)));
      if (c.symbols) code.content.AddRaw("Assembly-Logic_pdb", "debug symbols");
    }
    code.content.AddRaw("PatchedAOTAssemblyList", c.list);
    for (const char* name : {"mscorlib", "System.Core"})
      code.content.AddRaw(name, Bytes(hotupdate::MetadataImage::Encode(name, Data(std::string("payload of ") + name))));
    def.content.AddBundle("hello", {{"hello_txt", AssetType::Text, "hi"}});
    const auto folder = temp / "server/debug/android/1.0.0";
    for (download_test::PackageContent* p : {&def, &code, &sound, &video}) p->content.WriteServer(folder);
    server.ServeFolder(temp / "server");
  }

  Ref<AOT_Start> OpenStartScene() {
    EXPECT_TRUE(Scenes::LoadNow("Start"));
    Scene& scene = World::Get().activeScene();
    for (size_t i = 0; i < scene.rootCount(); ++i)
      if (auto start = scene.root(i).FindInChildren<AOT_Start>(true)) return start;
    return {};
  }

  // Runs the start-up to its end, closing the lost window whenever it shows.
  Ref<AOT_Start> RunStartUp() {
    auto start = OpenStartScene();
    EXPECT_TRUE(RunUntil([&] {
      if (windows() && windows()->netStateLost && windows()->netStateLost->IsVisible()) {
        ++lostShown;
        windows()->netStateLost->Hide();
      }
      return start && start->startRoutine() && start->startRoutine().IsDone();
    })) << log.Dump();
    return start;
  }

  NetStateWindow* windows() { return GlobalObject::Get() ? GlobalObject::Get()->netStateWindow() : nullptr; }

  // The timing marks in the order they ended.
  std::vector<std::string> Marks() const {
    std::vector<std::string> out;
    for (auto& text : log.texts()) {
      if (!text.starts_with("[performance]")) continue;
      size_t label = text.find_first_not_of('\t', 13);
      std::string rest = text.substr(label + 1);
      out.push_back(rest.substr(0, rest.rfind(' ')));
    }
    return out;
  }

  Ed25519KeyPair keys;
  std::vector<uint8_t> moduleBytes;
  int lostShown = 0;
};

TEST_F(LogicLoaderTest, AFirstPassLoadsTheModuleSupplementsTheMetadataAndCallsTheEntry) {
  Publish({});
  RunStartUp();
  ASSERT_TRUE(AOT_Start::LogicDLL) << log.Dump();
  EXPECT_TRUE(log.Has("AOT_Start CoLoadDLL success:Assembly-Logic"));
  EXPECT_TRUE(AOT_Start::LogicDLL->HasSymbols());
  EXPECT_TRUE(log.Has("sample module: Run"));
  EXPECT_EQ(AOT_Start::LogicDLLVersion, "v1");
  EXPECT_TRUE(hotupdate::MetadataRegistry::Global().Contains("mscorlib"));
  EXPECT_TRUE(hotupdate::MetadataRegistry::Global().Contains("System.Core"));
  EXPECT_FALSE(log.HasPrefix("AOT_Start LoadMetadataForAOTAssembly failed:"));  // the empty last piece
  EXPECT_EQ(lostShown, 0);
  // The marks of the chain, in the order they end.
  std::vector<std::string> chain;
  for (auto& m : Marks())
    if (m.starts_with("CoLoadDLLAsset") || m.starts_with("AOT_Start.") || m == "AOT_Start LoadMetadataForAOTAssemblyList")
      chain.push_back(m);
  EXPECT_EQ(chain, (std::vector<std::string>{"CoLoadDLLAsset GetCSharpInitCoroutine", "CoLoadDLLAsset CoDownload",
                                             "CoLoadDLLAsset", "AOT_Start.CoLoadDLL",
                                             "AOT_Start LoadMetadataForAOTAssemblyList"}));
  int loaded = log.IndexOf("AOT_Start CoLoadDLL success:Assembly-Logic");
  int entry = log.IndexOf("sample module: Run");
  EXPECT_LT(log.IndexOf("KessaDwnloaderLogic KessaDwnloaderProcessForDLL begin"), loaded);
  EXPECT_LT(loaded, entry);
}

TEST_F(LogicLoaderTest, ASecondPassSkipsTheLoadAndKeepsTheFirstVersion) {
  Publish({});
  RunStartUp();
  ASSERT_TRUE(AOT_Start::LogicDLL);
  Publish({}, "v2");
  log.Clear();
  RunStartUp();
  EXPECT_FALSE(log.Has("AOT_Start CoLoadDLL success:Assembly-Logic"));
  EXPECT_FALSE(log.HasPrefix("[performance] AOT_Start LoadMetadataForAOTAssemblyList"));
  EXPECT_TRUE(log.Has("Csharp package manifest update success！v2"));
  EXPECT_EQ(AOT_Start::LogicDLLVersion, "v1");
  EXPECT_TRUE(log.Has("sample module: Run"));
}

TEST_F(LogicLoaderTest, AMissingModuleShowsTheLostWindowAndTheEntryOnlyLogs) {
  Publish({.module = false});
  RunStartUp();
  EXPECT_FALSE(AOT_Start::LogicDLL);
  EXPECT_EQ(lostShown, 1);
  EXPECT_TRUE(log.Has(LogLevel::Error, "LogicDLL not exist typeName=Tamrix_Start funcName=Run"));
  EXPECT_EQ(AOT_Start::LogicDLLVersion, "v1");  // the supplement and the record still run
  EXPECT_TRUE(hotupdate::MetadataRegistry::Global().Contains("mscorlib"));
}

TEST_F(LogicLoaderTest, ABadSignatureIsTreatedLikeAModuleThatCannotBeRead) {
  Publish({.signedByOtherKey = true});
  RunStartUp();
  EXPECT_FALSE(AOT_Start::LogicDLL);
  EXPECT_EQ(lostShown, 1);
  bool said = false;
  for (auto& text : log.texts(LogLevel::Error)) said |= text.find("signature check failed") != std::string::npos;
  EXPECT_TRUE(said) << log.Dump();
  EXPECT_TRUE(log.Has(LogLevel::Error, "LogicDLL not exist typeName=Tamrix_Start funcName=Run"));
  EXPECT_FALSE(log.Has("sample module: Run"));
}

TEST_F(LogicLoaderTest, TheModuleLoadsWithoutSymbolsAndEntriesAreFoundUnderVantorToo) {
  Publish({.symbols = false});
  RunStartUp();
  ASSERT_TRUE(AOT_Start::LogicDLL);
  EXPECT_FALSE(AOT_Start::LogicDLL->HasSymbols());
  AOT_Start::CallFunc("Tamrix_Counter", "Count");  // only "Vantor.Tamrix_Counter" exists
  EXPECT_TRUE(log.Has("sample module: count 1"));
  AOT_Start::CallFunc("Nothing", "Run");
  EXPECT_TRUE(log.Has(LogLevel::Error, "Tamrix_Start type load failed"));
  AOT_Start::CallFunc("Tamrix_Start", "Missing");
  EXPECT_TRUE(log.Has(LogLevel::Error, "DLL func not found:Missing"));
  EXPECT_THROW(AOT_Start::CallFunc("Tamrix_Start", "Fail"), std::runtime_error);
}

TEST_F(LogicLoaderTest, AListedAssemblyWithoutBytesIsLoggedAndTheNextOneStillLoads) {
  Publish({.list = "Missing.dll\nmscorlib.dll"});
  RunStartUp();
  EXPECT_TRUE(log.Has(LogLevel::Error, "AOT_Start LoadMetadataForAOTAssembly failed:Missing"));
  EXPECT_TRUE(hotupdate::MetadataRegistry::Global().Contains("mscorlib"));
  EXPECT_FALSE(hotupdate::MetadataRegistry::Global().Contains("System.Core"));
}

}  // namespace
