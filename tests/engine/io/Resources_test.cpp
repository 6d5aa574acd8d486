/*
 * Checks text and template loading from a resources folder, the references and button wiring of a
 * spawned template, the slider's limits, and preferences that survive a reload from disk. The
 * tests that need input write real files under the fixture's temporary folder first and then call
 * the engine, and several look in the captured log for the line a refusal must leave. Panel exists
 * only for the template test and has to be registered, under the name the template uses, before
 * that template is spawned.
 */
#include <gtest/gtest.h>

#include "support/EngineTest.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scenes.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Files.h"
#include "engine/io/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class Panel : public Component {
 public:
  Ref<Label> title;
  Ref<SceneObject> body;
  int clicks = 0;
  bool wokeWithTitle = false;
  // Records whether title was already filled in at wake time; a look at title after Spawn could
  // not show that order.
  void OnWake() override { wokeWithTitle = title != nullptr; }
  void Clicked() { ++clicks; }
};
// The lambda runs while the program's globals are initialized, so the type is registered before a
// test body starts. "TestPanel", "title", "body" and "Clicked" must match the strings in the
// template's JSON.
const bool registered = [] {
  ComponentRegistry::Register<Panel>("TestPanel").Field("title", &Panel::title).Field("body", &Panel::body).Method("Clicked", &Panel::Clicked);
  return true;
}();

class ResourcesTest : public EngineTest {};

TEST_F(ResourcesTest, MissingTextIsNullAndAnEmptyFileIsAnEmptyText) {
  temp.Write("resources/empty.txt", "");
  temp.Write("resources/sub/cdn.txt", "http://a\nhttp://b");
  EXPECT_TRUE(BuiltinResources::LoadText("missing") == nullptr);
  auto empty = BuiltinResources::LoadText("empty");
  ASSERT_TRUE(empty != nullptr);
  EXPECT_EQ(empty->text(), "");
  EXPECT_EQ(BuiltinResources::LoadText("sub/cdn")->text(), "http://a\nhttp://b");
  EXPECT_TRUE(BuiltinResources::LoadText("../data/prefs") == nullptr);
  EXPECT_TRUE(BuiltinResources::LoadText("/etc/passwd") == nullptr);
}

TEST_F(ResourcesTest, UnloadUnusedFreesOnlyAssetsNobodyHolds) {
  temp.Write("resources/a.txt", "a");
  temp.Write("resources/b.txt", "b");
  auto a = BuiltinResources::LoadText("a");
  // The returned reference is dropped at once, yet the count below is still 2: b stays loaded
  // until UnloadUnused, which leaves only a, held by the local variable.
  BuiltinResources::LoadText("b");
  EXPECT_EQ(BuiltinResources::loadedCount(), 2u);
  BuiltinResources::UnloadUnused();
  EXPECT_EQ(BuiltinResources::loadedCount(), 1u);
  EXPECT_TRUE(a != nullptr);
}

// "Title" and "Body" in the fields name children of the spawned root, and the empty click target
// means the root itself, which carries the TestPanel. Body starts inactive, so the first click on
// Ok is ignored; once Body is activated, the same click takes the count from 0 to 1.
TEST_F(ResourcesTest, TemplateSpawnResolvesReferencesBeforeWakeAndWiresButtons) {
  temp.Write("resources/Window/Panel.template", R"({
    "name": "Panel",
    "components": [{"type": "TestPanel", "fields": {"title": "Title", "body": "Body"}}],
    "children": [
      {"name": "Title", "components": [{"type": "Label", "fields": {"text": "hello"}}]},
      {"name": "Body", "active": false, "children": [
        {"name": "Ok", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": "", "component": "TestPanel", "method": "Clicked"}]}}]}]},
      {"name": "Odd", "components": [{"type": "NoSuchThing"}]}
    ]})");
  auto tmpl = BuiltinResources::LoadTemplate("Window/Panel");
  ASSERT_TRUE(tmpl != nullptr);
  auto root = tmpl->Spawn();
  ASSERT_TRUE(root != nullptr);
  auto panel = root->Find<Panel>();
  ASSERT_TRUE(panel != nullptr);
  EXPECT_TRUE(panel->wokeWithTitle);
  EXPECT_EQ(panel->title->text, "hello");
  EXPECT_FALSE(panel->body->activeSelf());
  auto button = root->FindPath("Body/Ok")->Find<Button>();
  button->Click();  // inactive: no click
  EXPECT_EQ(panel->clicks, 0);
  panel->body->Activate(true);
  button->Click();
  EXPECT_EQ(panel->clicks, 1);
  // An unknown component type costs an error line but does not stop the spawn.
  EXPECT_TRUE(log.Has(LogLevel::Error, "template: unknown component type \"NoSuchThing\" on \"Odd\""));
  auto second = tmpl->Spawn(root.get());
  EXPECT_EQ(second->parent(), root.get());
}

TEST_F(ResourcesTest, MalformedTemplateIsRefusedWithALogLine) {
  temp.Write("resources/bad.template", "{not json");
  EXPECT_TRUE(BuiltinResources::LoadTemplate("bad") == nullptr);
  EXPECT_TRUE(log.HasPrefix("built-in template \"bad\""));

  // A name that came from outside text cannot start a line of its own.
  temp.Write("resources/bad\nERROR forged.template", "{not json");
  // The file exists under exactly this name, so the load fails on its JSON and not on a missing
  // file.
  EXPECT_TRUE(BuiltinResources::LoadTemplate("bad\nERROR forged") == nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "built-in template \"bad\\nERROR forged\" is not valid JSON")) << log.Dump();
}

TEST_F(ResourcesTest, SliderClampsItsValue) {
  auto s = SceneObject::Create("s")->Attach<Slider>();
  s->SetValue(1.5f);
  EXPECT_EQ(s->value(), 1.0f);
  s->SetValue(-2);
  EXPECT_EQ(s->value(), 0.0f);
}

class PrefsTest : public EngineTest {};

TEST_F(PrefsTest, ValuesPersistInTheWritableFolder) {
  EXPECT_FALSE(Prefs::HasKey("OverrideChannel"));
  EXPECT_EQ(Prefs::GetText("OverrideChannel", "none"), "none");
  Prefs::SetText("OverrideChannel", "beta");
  Prefs::SetInt("__VerifyAsset", 2);
  // Dropping the values in memory makes the reads below come from the file, which shows that the
  // Set calls saved without a separate save step.
  Prefs::Reset();  // read back from disk
  EXPECT_EQ(Prefs::GetText("OverrideChannel"), "beta");
  EXPECT_EQ(Prefs::GetInt("__VerifyAsset", -1), 2);
  // A text value asked for as a number gives the caller's fallback.
  EXPECT_EQ(Prefs::GetInt("OverrideChannel", -1), -1);
  Prefs::DeleteKey("OverrideChannel");
  Prefs::Reset();
  EXPECT_FALSE(Prefs::HasKey("OverrideChannel"));
}

TEST_F(PrefsTest, ACorruptFileStartsEmptyWithAWarning) {
  temp.Write("data/prefs.json", "{{{");
  EXPECT_FALSE(Prefs::HasKey("x"));
  EXPECT_TRUE(log.HasPrefix("the preference file"));
}

// A link in place of the preference file reads as no preferences at all; a save then replaces the
// link itself and leaves the outside file as it was.
TEST_F(PrefsTest, ALinkInPlaceOfTheFileReadsAsEmptyAndIsNeverWrittenThrough) {
  const auto outside = temp.Write("outside.json", R"({"OverrideCDN":"http://127.0.0.1:1/evil"})");
  std::filesystem::create_symlink(outside, writable / "prefs.json");
  // The outside file is valid JSON and holds this key, so a false answer means its content was not
  // used.
  EXPECT_FALSE(Prefs::HasKey("OverrideCDN"));
  EXPECT_EQ(log.Count("the data file " + (writable / "prefs.json").string() + " is a link; it is not followed"), 1u)
      << log.Dump();
  Prefs::SetText("OverrideChannel", "beta");
  EXPECT_FALSE(std::filesystem::is_symlink(writable / "prefs.json"));
  EXPECT_EQ(*files::ReadText(outside), R"({"OverrideCDN":"http://127.0.0.1:1/evil"})");
}

}  // namespace
