#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/Oltrave/FileSystem/Downloader/DownloadContentTest.h"
#include "engine/hotupdate/CodeModule.h"
#include "engine/hotupdate/MetadataImage.h"
#include "engine/hotupdate/MetadataRegistry.h"
#include "engine/hotupdate/ModuleStatement.h"
#include "engine/io/Prefs.h"
#include "engine/io/Ed25519.h"
#include "engine/io/Files.h"
#include "StartScene.h"

using namespace engine;
using namespace Vantor;
using start_scene_test::OpenStartScene;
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
    std::string signedFor = "";  // the version the signature covers; empty: the package's own
    std::string claimed = "";    // the version its signature file names; empty: signedFor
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
      const std::string signedFor = c.signedFor.empty() ? version : c.signedFor;
      auto signature = Ed25519::Sign(hotupdate::ModuleStatement::Of(moduleBytes, signedFor), signer);
      code.content.AddRaw("Assembly-Logic_sig", hotupdate::ModuleStatement::WriteSignatureFile(
                                                    c.claimed.empty() ? signedFor : c.claimed, *signature));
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


  // Runs the start-up to its end, closing the lost window whenever it shows; each frame is also
  // handed to watch.
  Ref<AOT_Start> RunStartUp(const std::function<void(AOT_Start&)>& watch = {}) {
    auto start = OpenStartScene();
    EXPECT_TRUE(RunUntil([&] {
      if (watch && start) watch(*start);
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
  size_t said = 0;
  for (auto& text : log.texts(LogLevel::Error)) said += text.find("signature check failed") != std::string::npos;
  EXPECT_EQ(said, 1u) << log.Dump();  // once, by the loader
  EXPECT_TRUE(log.Has(LogLevel::Error, "LogicDLL not exist typeName=Tamrix_Start funcName=Run"));
  EXPECT_FALSE(log.Has("sample module: Run"));
}

// Logs the frame's update and late update, with the bar text at the late update, so a test can see
// in which part of which frame something ran.
class FramePhases : public Component {
 public:
  Ref<AOT_Start> start;
  void OnUpdate() override { Log::Info("phase: update"); }
  void OnLateUpdate() override {
    Log::Info("phase: late update, text " + (start && start->txtProgress ? start->txtProgress->text : ""));
  }
  // On an object of its own that outlives the start-up's scene loads.
  static Ref<FramePhases> AttachKept() {
    auto object = SceneObject::Create("phases");
    object->KeepAcrossLoads();
    return object->Attach<FramePhases>();
  }
};

TEST_F(LogicLoaderTest, TheEntryRunsAtTheEndOfTheFrameInWhichTheTextWasSet) {
  Publish({});
  auto phases = FramePhases::AttachKept();
  RunStartUp([&](AOT_Start& start) { phases->start = Ref<AOT_Start>(&start); });
  const int entry = log.IndexOf("sample module: Run");
  ASSERT_GT(entry, 0) << log.Dump();
  int before = entry - 1;
  while (before >= 0 && !log.texts()[size_t(before)].starts_with("phase: ")) --before;
  ASSERT_GE(before, 0);
  // After the late update of a frame that shows the text, before the next frame's update: neither
  // inside the routines of that frame nor one frame late.
  EXPECT_EQ(log.texts()[size_t(before)], "phase: late update, text 正在进入游戏");
}

// The module, its symbols and its signature are on disk once the code package is up to date: the
// waits for the module's and the symbols' reads, done at once, last one frame each, the signature's
// read (beside the module's) none; then the chain's two waits of one frame lie before the entry.
TEST_F(LogicLoaderTest, OnlyTheChainsOwnWaitsLieBetweenTheCodeDownloadAndTheEntry) {
  Publish({});
  FramePhases::AttachKept();
  RunStartUp();
  const int downloaded = log.IndexOf("AOT_Start CoLoadDLLAsset finished");
  const int loaded = log.IndexOf("AOT_Start CoLoadDLL success:Assembly-Logic", downloaded);
  const int entry = log.IndexOf("sample module: Run", loaded);
  ASSERT_TRUE(downloaded >= 0 && loaded > downloaded && entry > loaded) << log.Dump();
  auto updatesBetween = [&](int from, int to) {
    const auto texts = log.texts();
    return std::count(texts.begin() + from, texts.begin() + to, std::string("phase: update"));
  };
  EXPECT_EQ(updatesBetween(downloaded, loaded), 2) << "one frame for each of the two reads it waits for";
  EXPECT_EQ(updatesBetween(loaded, entry), 2) << "the load's wait of one frame, then the chain's";
}

// The code package's set-up has ended by the time the chain asks for it: that wait lasts one frame.
TEST_F(LogicLoaderTest, TheWaitForTheEndedCodeSetUpLastsOneFrame) {
  Publish({});
  FramePhases::AttachKept();
  RunStartUp();
  const auto texts = log.texts();
  auto mark = [&](const std::string& label) {
    for (size_t i = 0; i < texts.size(); ++i) {
      if (!texts[i].starts_with("[performance]")) continue;
      const std::string rest = texts[i].substr(texts[i].find_first_not_of('\t', 13));
      if (rest.starts_with(" " + label + " ")) return i;
    }
    return texts.size();
  };
  const size_t started = mark("LoadFileSystem"), waited = mark("CoLoadDLLAsset GetCSharpInitCoroutine");
  ASSERT_LT(waited, texts.size()) << log.Dump();
  ASSERT_LT(started, waited);
  EXPECT_EQ(std::count(texts.begin() + long(started), texts.begin() + long(waited), std::string("phase: update")), 1);
}

// A warm start (nothing to download): the bar jumps from its simulated value to 1 as soon as the
// asset system has started, and stays there.
TEST_F(LogicLoaderTest, TheBarIsAtOneFromTheKeyTableStepOn) {
  Publish({});
  RunStartUp();
  ASSERT_TRUE(AOT_Start::LogicDLL);
  float largestBelowOne = 0;
  auto start = RunStartUp([&](AOT_Start& start) {
    const float value = start.slider->value();
    if (value < 1) largestBelowOne = std::max(largestBelowOne, value);
  });
  EXPECT_EQ(start->slider->value(), 1.0f);
  EXPECT_LT(largestBelowOne, 0.5f) << "the simulated bar alone would not have reached 1";
  EXPECT_TRUE(log.Has("sample module: Run"));
}

// The code package follows whatever version the server names, older ones included: a module loads
// when its signature covers its bytes and that version, whatever ran before. A module that is not
// the code package's current one shows the lost window like a bad signature, logs its reason once,
// and the entry only logs.
class ServedVersionTest : public LogicLoaderTest {
 protected:
  // A first run at v2 accepts its module; the next start (a new process: no module loaded yet)
  // finds the code package as the server now has it.
  void AcceptV2ThenRestartWith(const Code& c, const std::string& version) {
    Publish({}, "v2");
    RunStartUp();
    ASSERT_TRUE(AOT_Start::LogicDLL) << log.Dump();
    AOT_Start::LogicDLL.reset();
    Publish(c, version);
    log.Clear();
    lostShown = 0;
    RunStartUp();
  }

  void ExpectLoaded(const std::string& version) {
    EXPECT_TRUE(AOT_Start::LogicDLL) << log.Dump();
    EXPECT_EQ(lostShown, 0);
    EXPECT_EQ(AOT_Start::LogicDLLVersion, version);
    EXPECT_TRUE(log.Has("sample module: Run"));
    EXPECT_FALSE(Prefs::HasKey("__LogicModuleVersion")) << "no version is remembered against the server";
  }

  void ExpectRefused(const std::string& reason) {
    EXPECT_FALSE(AOT_Start::LogicDLL);
    EXPECT_EQ(lostShown, 1);
    std::vector<std::string> refusals;
    for (auto& text : log.texts(LogLevel::Error))
      if (text.find("signature check failed") != std::string::npos) refusals.push_back(text);
    ASSERT_EQ(refusals.size(), 1u) << log.Dump();
    EXPECT_NE(refusals[0].find(reason), std::string::npos) << refusals[0];
    EXPECT_TRUE(log.Has(LogLevel::Error, "LogicDLL not exist typeName=Tamrix_Start funcName=Run"));
    EXPECT_FALSE(log.Has("sample module: Run"));
  }
};

// A server that rolls a bad release back serves the older one, signed as it was then.
TEST_F(ServedVersionTest, AProperlySignedOlderReleaseServedAfterANewerOneLoads) {
  AcceptV2ThenRestartWith({}, "v1");
  ExpectLoaded("v1");
}

TEST_F(ServedVersionTest, ANewerSignedReleaseLoads) {
  AcceptV2ThenRestartWith({}, "v10");
  ExpectLoaded("v10");
}

TEST_F(ServedVersionTest, AnOldModuleReplayedUnderANewVersionNameIsRefused) {
  AcceptV2ThenRestartWith({.signedFor = "v1"}, "v3");
  ExpectRefused("the module is signed for version v1, not for the code package's version v3");
}

TEST_F(ServedVersionTest, AnOldModuleWhoseSignatureFileClaimsTheNewVersionIsRefused) {
  AcceptV2ThenRestartWith({.signedFor = "v1", .claimed = "v3"}, "v3");
  ExpectRefused("signature check failed: ");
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
