#pragma once
// Fixture of the download-routine tests: the served packages of the download tests with a code
// package of two equal files, a sound package, a default package whose "AOT_txt" and
// "LoginSyncLoad_txt" the test chooses, and the loading screen's bar and text line.
#include <optional>
#include <string>

#include "Scripts/Oltrave/FileSystem/Downloader/DownloadContentTest.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"

namespace process_test {

using kessa::AssetType;

struct Layout {
  std::optional<std::string> aotText = "sound;ui;fx";  // none: no location "AOT_txt"
  bool aotShipped = true;                              // false: "AOT_txt" cannot load at once
  std::string loginList = "LoginA_prefab\r\nLoginB_prefab|2\r\nunknown_key\r\n\r\n";
  bool codeShipped = false;
  bool soundShipped = false;
};

class ProcessTest : public download_test::DownloadContentTest {
 protected:
  void Build(const Layout& layout = {}) {
    code1 = code.content.AddRaw("Assembly-Logic", std::string(6000, 'c'));
    code2 = code.content.AddRaw("Assembly-Logic_pdb", std::string(6000, 'd'));
    if (layout.codeShipped) code.shippedBundles = {code1, code2};
    sound.content.AddRaw("sound_data", std::string(5000, 's'));
    if (layout.soundShipped) sound.shippedBundles = {0};
    ui = def.content.AddBundle("ui", {{"Ui_prefab", AssetType::Template, R"({"name": "Ui"})"}}, {"ui"});
    fx = def.content.AddBundle("fx", {{"Fx_bin", AssetType::Binary, std::string(7000, 'f')}}, {"fx"});
    loginA = def.content.AddBundle("login_a", {{"LoginA_prefab", AssetType::Template, R"({"name": "A"})"}});
    loginB = def.content.AddBundle("login_b", {{"LoginB_prefab", AssetType::Template, R"({"name": "B"})"}});
    loginList = def.content.AddBundle("login_list", {{"LoginSyncLoad_txt", AssetType::Text, layout.loginList}});
    def.shippedBundles = {loginB, loginList};
    if (layout.aotText) {
      aot = def.content.AddBundle("aot", {{"AOT_txt", AssetType::Text, *layout.aotText}});
      if (layout.aotShipped) def.shippedBundles.push_back(aot);
    }
    StartAssetSystem();
    bar = engine::SceneObject::Create("bar");
    slider = bar->Attach<engine::Slider>();
    text = bar->Attach<engine::Label>();
  }

  int64_t CodeBytes() const { return SizeOf(code, code1) + SizeOf(code, code2); }

  size_t code1 = 0, code2 = 0, ui = 0, fx = 0, loginA = 0, loginB = 0, loginList = 0, aot = 0;
  engine::Ref<engine::SceneObject> bar;
  engine::Ref<engine::Slider> slider;
  engine::Ref<engine::Label> text;
};

}  // namespace process_test
