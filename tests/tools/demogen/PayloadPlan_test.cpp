// The generated part of a package: the payload file's checks, items named by number with sizes
// spread around the mean and scaled, bundles and raw files added to the description, and byte
// streams that depend on their name alone.
#include "tools/demogen/PayloadPlan.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/io/Files.h"
#include "support/TempDir.h"
#include "tools/demogen/PayloadBytes.h"

namespace {

using demogen::PayloadBytes;
using demogen::PayloadPlan;
using Json = nlohmann::json;
using testing_support::TempDir;

// The first set leaves out kind and the second leaves out tags, so the two together show the
// defaults: a set becomes bundles rather than raw files, and its tag list is empty.
TEST(PayloadPlanTest, ReadsSetsWithTheirDefaults) {
  std::string error;
  auto plan = PayloadPlan::Parse(R"({"sets": [
      {"name": "ui_atlas", "count": 3, "meanBytes": 1000, "tags": ["ui"], "ext": "png"},
      {"name": "video_clip", "count": 2, "meanBytes": 5000, "kind": "raw", "ext": "mp4"}]})",
                                 &error);
  // Parse gives a result that tests false when the text is refused, so this has to stop the test
  // before plan is dereferenced. The size check on the next line guards the indexing in the same
  // way.
  ASSERT_TRUE(plan) << error;
  ASSERT_EQ(plan->sets.size(), 2u);
  EXPECT_EQ(plan->sets[0].name, "ui_atlas");
  EXPECT_EQ(plan->sets[0].count, 3u);
  EXPECT_EQ(plan->sets[0].meanBytes, 1000u);
  EXPECT_EQ(plan->sets[0].tags, std::vector<std::string>{"ui"});
  EXPECT_FALSE(plan->sets[0].raw);
  EXPECT_TRUE(plan->sets[1].raw);
  EXPECT_TRUE(plan->sets[1].tags.empty());
}

// From the third case on, a one-item set is spoilt in a single place, so the message can be tied
// to that field. The counts 0 and 1.5 tell the range check from the whole number check.
TEST(PayloadPlanTest, RefusesBrokenSetsNamingTheField) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([])", "payload: payload is not a JSON object"},
      {R"({"sets": [], "more": 1})", "payload: sets is not the one list of the payload"},
      {R"({"sets": [{"name": "a", "count": 1, "meanBytes": 1}]})",
       "payload: sets[0].ext is missing"},
      {R"({"sets": [{"name": "a", "count": 0, "meanBytes": 1, "ext": "x"}]})",
       "payload: sets[0].count is not within 1 to 1000"},
      {R"({"sets": [{"name": "a", "count": 1.5, "meanBytes": 1, "ext": "x"}]})",
       "payload: sets[0].count is not a whole number"},
      {R"({"sets": [{"name": "a/b", "count": 1, "meanBytes": 1, "ext": "x"}]})",
       "payload: sets[0].name \"a/b\""},
      {R"({"sets": [{"name": "a", "count": 1, "meanBytes": 1, "ext": "x", "kind": "zip"}]})",
       "payload: sets[0].kind is not \"bundle\" or \"raw\""},
      {R"({"sets": [{"name": "a", "count": 1, "meanBytes": 1, "ext": "x", "size": 2}]})",
       "payload: sets[0] has the unknown key \"size\""},
      {R"({"sets": [{"name": "a", "count": 1, "meanBytes": 1, "ext": "x", "tags": [".."]}]})",
       "payload: sets[0].tags[0] \"..\""},
  };
  for (const auto& [json, expected] : cases) {
    std::string error;
    EXPECT_FALSE(PayloadPlan::Parse(json, &error)) << json;
    // Only the start of the message is compared. For the name and the tag the expected text stops
    // after the quoted value, which leaves the wording of the reason open.
    EXPECT_TRUE(error.starts_with(expected)) << json << " -> " << error;
  }
}

// A mean of 10000 scaled by 0.5 is 5000, and the bounds 2500 and 7500 are half and one and a half
// times that.
TEST(PayloadPlanTest, ItemSizesSpreadAroundTheScaledMeanAndDependOnTheNameAlone) {
  std::set<uint64_t> sizes;
  double sum = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "Pkg/item_" + std::to_string(i);
    const uint64_t size = PayloadPlan::ItemSize(name, 10000, 0.5);
    EXPECT_GE(size, 2500u) << name;
    EXPECT_LE(size, 7500u) << name;
    // Asking again with the same arguments would expose a size drawn from a running generator
    // instead of from the name.
    EXPECT_EQ(PayloadPlan::ItemSize(name, 10000, 0.5), size);
    sizes.insert(size);
    sum += static_cast<double>(size);
  }
  // Some of the 200 names may share a size, but more than 150 different ones rule out a constant
  // or a handful of steps.
  EXPECT_GT(sizes.size(), 150u);
  // An even spread over 2500 to 7500 has a standard deviation of about 1443, so the average of 200
  // sizes strays by about 102. The tolerance of 300 is nearly three times that, and with fixed
  // names the result does not vary between runs.
  EXPECT_NEAR(sum / 200, 5000, 300);
  // 10000 times 1e-9 is far below one byte, so the lower limit has to take over.
  EXPECT_EQ(PayloadPlan::ItemSize("Pkg/item", 10000, 1e-9), PayloadPlan::kMinItemBytes);
}

// An item is called after its set with a three-digit index counted from 000, and its location adds
// the extension after another underscore: set fx, index 1, png gives fx_001 and fx_001_png.
TEST(PayloadPlanTest, ApplyAddsNumberedBundlesAndRawFilesAndWritesTheirBytes) {
  TempDir folder;
  std::string error;
  auto plan = PayloadPlan::Parse(R"({"sets": [
      {"name": "fx", "count": 2, "meanBytes": 100, "tags": ["fx"], "ext": "png"},
      {"name": "clip", "count": 1, "meanBytes": 300, "kind": "raw", "ext": "mp4"}]})",
                                 &error);
  ASSERT_TRUE(plan) << error;
  // There is no rawFiles key here, so Apply has to create that list itself, while bundles is an
  // existing list that it appends to.
  Json description = {{"package", "P"}, {"version", "1"}, {"bundles", Json::array()}};
  ASSERT_TRUE(plan->Apply("P", 2.0, description, demogen::SourceFolder(folder.path()), &error))
      << error;
  ASSERT_EQ(description["bundles"].size(), 2u);
  const Json& second = description["bundles"][1];
  EXPECT_EQ(second["name"], "fx_001");
  EXPECT_EQ(second["tags"], Json::array({"fx"}));
  EXPECT_EQ(second["assets"][0]["location"], "fx_001_png");
  EXPECT_EQ(second["assets"][0]["kind"], "binary");
  ASSERT_EQ(description["rawFiles"].size(), 1u);
  const Json& raw = description["rawFiles"][0];
  EXPECT_EQ(raw["location"], "clip_000_mp4");
  EXPECT_EQ(raw["extension"], "mp4");
  // The source in the description is relative to the folder handed to Apply, which is where the
  // bytes were written.
  auto bytes = engine::files::ReadText(folder / raw["source"].get<std::string>());
  ASSERT_TRUE(bytes);
  // Size and bytes are both keyed by package, slash and item name without the extension. A change
  // to that key would change the content of every generated item.
  EXPECT_EQ(bytes->size(), PayloadPlan::ItemSize("P/clip_000", 300, 2.0));
  EXPECT_EQ(*bytes, PayloadBytes::Make("P/clip_000", bytes->size()));
}

TEST(PayloadBytesTest, StreamsRepeatForTheSameNameAndDifferOtherwise) {
  const std::string a = PayloadBytes::Make("Sound/clip_000", 4096);
  EXPECT_EQ(a, PayloadBytes::Make("Sound/clip_000", 4096));
  // 1001 is not a multiple of 2, so a stream made in even-sized blocks has to cut its last block
  // short here.
  EXPECT_EQ(a.substr(0, 1001),
            PayloadBytes::Make("Sound/clip_000", 1001));  // a prefix, not a rehash
  const std::string b = PayloadBytes::Make("Sound/clip_001", 4096);
  size_t same = 0;
  // Each comparison adds 0 or 1. Indexing b by the length of a is valid because both were asked
  // for 4096 bytes.
  for (size_t i = 0; i < a.size(); ++i) same += a[i] == b[i];
  EXPECT_LT(same, 64u);  // about 16 of 4096 by chance
  // Every byte value turns up: the bytes look like noise, not like a pattern that compresses.
  std::set<char> values(a.begin(), a.end());
  // In 4096 noise bytes each value is expected 16 times, so the chance that one of the 256 is
  // absent is only about 0.00003. The name is fixed, so the outcome is the same on every run.
  EXPECT_EQ(values.size(), 256u);
}

}  // namespace
