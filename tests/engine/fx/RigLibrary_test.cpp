/*
 * Checks how rig data is made from a JSON description, kept under its name and found again. A full
 * description creates the data with its atlases and materials, and a plain string only looks up
 * what was made earlier.
 */
#include <gtest/gtest.h>

#include "engine/fx/RigLibrary.h"
#include "engine/render/RenderLibrary.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

using RigLibraryTest = EngineTest;

TEST_F(RigLibraryTest, DescriptionMakesTheDataOnceAndANameFindsIt) {
  const auto description = nlohmann::json::parse(R"({"name": "hero", "atlases": [
      {"name": "hero_atlas", "material": {"name": "hero_mat", "shader": "Test/Rig", "renderQueue": 3050}},
      {"name": "hero_extra"}]})");
  Ref<RigData> data = RigLibrary::FromJson(description);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->atlases.size(), 2u);
  EXPECT_EQ(data->atlases[0]->name(), "hero_atlas");
  ASSERT_TRUE(data->FirstMaterial());
  EXPECT_EQ(data->FirstMaterial()->renderQueue(), 3050);
  // The material is shared with the render library under its name, not private to the rig.
  EXPECT_TRUE(data->FirstMaterial() == RenderLibrary::FindMaterial("hero_mat"));
  EXPECT_FALSE(data->atlases[1]->primaryMaterial);
  // A second pass over the same description gives the existing data, not a new one.
  EXPECT_TRUE(RigLibrary::FromJson(description) == data);
  EXPECT_TRUE(RigLibrary::FromJson("hero") == data);
  EXPECT_FALSE(RigLibrary::FromJson(nullptr));
  RigLibrary::Clear();
  // The library owns the data: the reference held here turns empty once Clear has destroyed it.
  EXPECT_FALSE(data);
}

TEST_F(RigLibraryTest, UnknownNamesAndMalformedFormsLogAndGiveNone) {
  EXPECT_FALSE(RigLibrary::FromJson("ghost"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "skeleton data: no data named \"ghost\""));
  EXPECT_FALSE(RigLibrary::FromJson(nlohmann::json::parse(R"({"atlases": []})")));
  EXPECT_FALSE(RigLibrary::FromJson(42));
  // An object without a name and a value that is no object give the same message, hence two; the
  // unknown name above has its own text.
  EXPECT_EQ(log.Count("skeleton data: a description needs a name"), 2u);
}

}  // namespace
