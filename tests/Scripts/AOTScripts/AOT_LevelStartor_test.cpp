// The level starter over a real default package: each domain's start template instantiated and
// marked with its handle, the login domain creating nothing, the renaming on waking, a template
// that does not load or does not instantiate, and the domain as a scene names it.
#include <gtest/gtest.h>

#include "Scripts/AOTScripts/AOT_LevelStartor.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetRefMark.h"
#include "engine/core/Template.h"
#include "engine/kessa/KessaTest.h"

using namespace engine;
using namespace Vantor;
using kessa::AssetType;
using Pelmo::Framework::Asset::AssetRefMark;
using EDomain = AOT_LevelStartor::EDomain;

namespace {

// The content is only described here. Nothing reaches the disk before Ready, so a test can replace
// content first and then install its own version.
class AOT_LevelStartorTest : public kessa_test::KessaTest {
 protected:
  AOT_LevelStartorTest() : content("DefaultPackage", "1") {
    lobby = content.AddBundle("lobby", {{"GameStart_Lobby_prefab", AssetType::Template,
                                         R"({"name":"LobbyStart","children":[{"name":"LobbyPanel"}]})"}});
    fish = content.AddBundle("fish", {{"GameStart_Fish_prefab", AssetType::Template, R"({"name":"FishStart"})"}});
  }
  // The default package with every bundle of content on disk.
  void Ready() {
    // InstallCached takes bundle indices, so listing 0 to n-1 puts every bundle in the cache and
    // no test has to download.
    std::vector<size_t> all(content.manifest.bundles.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    InstallCached(content, all);
    package = SetUpPackage("DefaultPackage");
    // The starter loads through the default package, so without this call it would only log an
    // error, as the last but two of these tests shows.
    kessa::Manager::UseAsDefault(package);
  }
  // Attaching wakes the starter at once, but its start step waits for the next frame. Setting the
  // domain between the two is therefore early enough.
  Ref<AOT_LevelStartor> Place(EDomain domain, const std::string& name = "Starter") {
    auto starter = SceneObject::Create(name)->Attach<AOT_LevelStartor>();
    starter->domain = domain;
    return starter;
  }
  // The or gives a bool, so this is 1 when either root or both are present and 0 only when neither
  // is.
  size_t Roots() const { return SceneObject::FindActive("LobbyStart") || SceneObject::FindActive("FishStart"); }

  kessa_test::TestContent content;
  size_t lobby = 0, fish = 0;
  std::shared_ptr<kessa::Package> package;
};

TEST_F(AOT_LevelStartorTest, EachDomainInstantiatesItsStartTemplateMarkedWithTheHandle) {
  Ready();
  struct Case {
    EDomain domain;
    const char* line;
    const char* root;
    const char* location;
    const char* bundle;
  };
  for (const Case& c : {Case{EDomain::Lobby, "AOT_LevelStartor Start:Lobby", "LobbyStart", "GameStart_Lobby_prefab", "lobby"},
                        Case{EDomain::Fish, "AOT_LevelStartor Start:Fish", "FishStart", "GameStart_Fish_prefab", "fish"}}) {
    // Clearing the log for each case lets the exact list and the index below count from this
    // starter's first line.
    log.Clear();
    auto starter = Place(c.domain, "Whatever it was called");
    // Waking has already replaced the name given by Place, before any frame has run.
    EXPECT_EQ(starter->sceneObject().name(), "AOT_LevelStartor");
    EXPECT_EQ(log.texts(), std::vector<std::string>{"AOT_LevelStartor is Awake"});
    EXPECT_FALSE(SceneObject::FindActive(c.root)) << "nothing before the first frame";
    Step();
    // Index 1 is the second line, right after the one logged on waking.
    EXPECT_EQ(log.IndexOf(c.line), 1) << log.Dump();
    auto instance = SceneObject::FindActive(c.root);
    ASSERT_TRUE(instance) << c.root;
    // LobbyStart has its one panel and FishStart no child, so the mark must sit on the root itself
    // and not on an added child.
    EXPECT_EQ(instance->childCount(), std::string(c.root) == "LobbyStart" ? 1u : 0u);
    auto mark = instance->Find<AssetRefMark>();
    ASSERT_TRUE(mark) << c.root;
    ASSERT_TRUE(mark->AssetHandle());
    EXPECT_TRUE(mark->AssetHandle()->isValid());
    EXPECT_EQ(mark->Address(), c.location);
    // The single holder is the handle kept by the mark, which ties the bundle to the life of the
    // instance.
    EXPECT_EQ(package->BundleHolders(c.bundle), 1);
    Step();
    EXPECT_EQ(instance->FindAllInChildren<AssetRefMark>().size(), 1u) << "the first frame comes once";

    // The instance goes first, while the starter still exists, so the drop to zero holders is due
    // to the instance alone.
    DestroyNow(instance);
    EXPECT_EQ(package->BundleHolders(c.bundle), 0) << "the instance's end releases the template";
    DestroyNow(&starter->sceneObject());
  }
}

// The value 7 has no name in the enum and is logged as a number. Neither domain may even open a
// bundle, which is stricter than finding no root in the scene.
TEST_F(AOT_LevelStartorTest, LoginAndUnknownDomainsLogBothLinesAndCreateNothing) {
  Ready();
  for (auto [domain, line] : {std::pair{EDomain::Login, "AOT_LevelStartor Start:Login"},
                              std::pair{static_cast<EDomain>(7), "AOT_LevelStartor Start:7"}}) {
    log.Clear();
    Place(domain);
    Step();
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"AOT_LevelStartor is Awake", line}));
    EXPECT_EQ(Roots(), 0u);
    EXPECT_EQ(package->openBundleCount(), 0u);
  }
}

TEST_F(AOT_LevelStartorTest, ATemplateThatDoesNotLoadLeavesTheSceneEmpty) {
  // Replaced before Ready, so the installed package is valid but has no location for the fish
  // template.
  content = kessa_test::TestContent("DefaultPackage", "1");
  content.AddBundle("other", {{"Other_prefab", AssetType::Template, R"({"name":"Other"})"}});
  Ready();
  Place(EDomain::Fish);
  Step();
  EXPECT_EQ(Roots(), 0u);
  EXPECT_TRUE(logger->Has('W', "GameStart_Fish_prefab")) << "the package reports the missing location";
}

// Covers the stretch between a successful load and a failed instantiation, where no instance
// exists to carry the handle and release it later.
TEST_F(AOT_LevelStartorTest, ATemplateThatDoesNotInstantiateReleasesItsHandle) {
  content = kessa_test::TestContent("DefaultPackage", "1");
  // Loads as a JSON object, but its root cannot be built.
  fish = content.AddBundle("fish", {{"GameStart_Fish_prefab", AssetType::Template, R"({"name": 5})"}});
  Ready();
  Place(EDomain::Fish);
  Step();
  EXPECT_TRUE(log.HasPrefix("template: malformed tree: ")) << log.Dump();
  EXPECT_EQ(package->BundleHolders("fish"), 0);
  package->FreeUnreferenced();
  // FreeUnreferenced closes only bundles without holders, so a handle left behind would keep this
  // one open.
  EXPECT_FALSE(package->IsBundleOpen("fish"));
}

TEST_F(AOT_LevelStartorTest, WithoutADefaultPackageItSaysSo) {
  // Ready is left out on purpose, so there is no default package when the first frame comes.
  Place(EDomain::Lobby);
  Step();
  EXPECT_TRUE(log.Has(LogLevel::Error, "AOT_LevelStartor: no default package to load GameStart_Lobby_prefab from"));
}

TEST_F(AOT_LevelStartorTest, ScenesNameTheDomainByNameOrNumber) {
  struct Case {
    nlohmann::json value;
    EDomain expected;
    bool bad;
  };
  // Names and the number 2 both lead to a domain. An unknown name or a value of the wrong kind,
  // such as true, leaves Login in place and is logged as bad.
  const Case cases[] = {{"Lobby", EDomain::Lobby, false}, {"Fish", EDomain::Fish, false}, {2, EDomain::Fish, false},
                        {0, EDomain::Login, false},       {"Nowhere", EDomain::Login, true}, {true, EDomain::Login, true}};
  for (const Case& c : cases) {
    log.Clear();
    // The JSON library reads a brace list of string-led pairs as an object, so the extra braces
    // around the component make an array holding one object.
    nlohmann::json tree = {{"name", "Scene"},
                           {"components", {{{"type", "AOT_LevelStartor"}, {"fields", {{"domain", c.value}}}}}}};
    auto object = BuildObjectTree(tree, nullptr);
    ASSERT_TRUE(object) << c.value;
    auto starter = object->Find<AOT_LevelStartor>();
    ASSERT_TRUE(starter) << c.value;
    // The field is set while the tree is built, so no frame is needed before reading it.
    EXPECT_EQ(starter->domain, c.expected) << c.value;
    EXPECT_EQ(log.HasPrefix("template: bad value of AOT_LevelStartor.domain: "), c.bad) << c.value << log.Dump();
    DestroyNow(object);
  }
}

}  // namespace
