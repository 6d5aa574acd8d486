// The sample logic module as players run it: the start-up loads the built module from the code
// package and calls its entry, and the module brings the default package's files that are not
// cached yet before it reads the hello text (a changed asset of that package reaches the player);
// content that does not come in is logged as an error.
#include <gtest/gtest.h>

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/Oltrave/FileSystem/Downloader/DownloadContentTest.h"
#include "engine/core/Scenes.h"
#include "engine/core/World.h"
#include "engine/hotupdate/MetadataImage.h"
#include "engine/hotupdate/ModuleStatement.h"
#include "engine/io/Ed25519.h"
#include "engine/io/Files.h"

namespace {

using kessa::AssetType;

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class Tamrix_StartTest : public download_test::DownloadContentTest {
 protected:
  Tamrix_StartTest() {
    keys = *engine::Ed25519::GenerateKeyPair();
    temp.Write("resources/logic_public_key.txt", keys.publicKeyPem);
  }

  // The code package with the built sample module, signed with the test's key; the default
  // package with its hello text in a bundle that does not ship, so only a download brings it.
  void Publish(const std::string& hello, bool shipHello = false) {
    const std::vector<uint8_t> module = *engine::files::ReadBytes(LOGIC_MODULE);
    code.content.AddRaw("Assembly-Logic", Text(module));
    auto signature = engine::Ed25519::Sign(engine::hotupdate::ModuleStatement::Of(module, "v1"), keys.privateKeyPem);
    code.content.AddRaw("Assembly-Logic_sig", engine::hotupdate::ModuleStatement::WriteSignatureFile("v1", *signature));
    code.content.AddRaw("PatchedAOTAssemblyList", "mscorlib.dll\r\n");
    const std::string image = Text(engine::hotupdate::MetadataImage::Encode("mscorlib", std::vector<uint8_t>{1, 2, 3}));
    code.content.AddRaw("mscorlib", image);
    helloBundle = def.content.AddBundle("texts", {{"hello_txt", AssetType::Text, hello}});
    if (shipHello) def.shippedBundles = {helloBundle};
    for (download_test::PackageContent* p : {&def, &code, &sound, &video}) {
      p->content.WriteServer(temp / "server/debug/android/1.0.0");
      if (!p->shippedBundles.empty()) p->content.WriteShipped(shipped, p->shippedBundles);
    }
    server.ServeFolder(temp / "server");
  }

  // Runs the start-up and the module's start until the module has opened the login scene.
  void Play() {
    ASSERT_TRUE(engine::Scenes::LoadNow("Start"));
    ASSERT_TRUE(RunUntil([&] { return log.Has("LoadScene:Tamrix_NewLogin"); })) << log.Dump();
  }

  engine::Ed25519KeyPair keys;
  size_t helloBundle = 0;
};

TEST_F(Tamrix_StartTest, BringsTheDefaultPackagesMissingFilesBeforeReadingItsText) {
  Publish("hello from the new version");
  Play();
  const std::string hello = "Tamrix_Start.Run: hello_txt says \"hello from the new version\"";
  const int fetched = log.IndexOf("Tamrix_Start: default package content ready");
  EXPECT_GE(fetched, 0) << log.Dump();
  EXPECT_GT(log.IndexOf(hello), fetched) << log.Dump();
  for (const std::string& error : log.texts(engine::LogLevel::Error))
    EXPECT_FALSE(error.starts_with("Tamrix_Start")) << error;
}

TEST_F(Tamrix_StartTest, NothingMissingMeansNoDownload) {
  Publish("shipped with the app", true);
  Play();
  EXPECT_TRUE(log.Has("Tamrix_Start.Run: hello_txt says \"shipped with the app\"")) << log.Dump();
  EXPECT_FALSE(log.HasPrefix("Tamrix_Start: default package content")) << log.Dump();
}

TEST_F(Tamrix_StartTest, ContentThatDoesNotComeInIsAnError) {
  Publish("never read");
  server.SetFault(ServerPath(def, helloBundle), testing_support::Fault::Status(404));
  Play();
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Tamrix_Start: default package content failed to download")) << log.Dump();
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "Tamrix_Start: hello_txt of the default package cannot be read")) << log.Dump();
  EXPECT_FALSE(log.HasPrefix("Tamrix_Start.Run: hello_txt says"));
}

}  // namespace
