// The package manifest: a sound manifest reads, writes and reads back equal (the same bytes each
// time); any single hostile field makes the whole manifest refused with one error naming it.
#include "engine/kessa/Manifest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>

namespace {

using kessa::AssetType;
using kessa::Manifest;
using Json = nlohmann::json;

// Repeats one character to the 64 that a sha256 field needs, so the result passes only when the
// character is a lower-case hex digit, as 'a', 'b', 'c', 'e' and '0' are. Bundles of different
// sizes need different characters, because two sizes under one digest are refused.
std::string Digest(char c) { return std::string(64, c); }

// Builds a fresh object at each call, so a test can change its copy without touching the others.
// The three bundles cover the optional fields by leaving some out: "common" has no dependencies or
// raw flag, "Assembly-Logic" has no tags. The raw asset sits in the raw bundle and the other two
// in plain ones, as the type rule demands.
Json SoundManifest() {
  // The raw literal is cut at each digest: the quote just before the closing parenthesis belongs
  // to the JSON text and opens the sha256 string, and the next literal begins with the quote that
  // closes it.
  return Json::parse(R"({
    "format": 1,
    "package": "DefaultPackage",
    "version": "1.0.3",
    "keepExtension": false,
    "bundles": [
      {"name": "common", "size": 10, "sha256": ")" +
                     Digest('a') + R"(", "tags": ["ui"],
       "extension": "bundle"},
      {"name": "lobby", "size": 20, "sha256": ")" +
                     Digest('b') + R"(", "tags": ["ui", "lobby"],
       "dependencies": [0], "raw": false, "extension": "bundle"},
      {"name": "Assembly-Logic", "size": 30, "sha256": ")" +
                     Digest('c') + R"(", "raw": true,
       "extension": "rawfile"}
    ],
    "assets": [
      {"location": "GameStart_Lobby_prefab", "bundle": 1, "type": "template"},
      {"location": "AOT_txt", "bundle": 0, "type": "text"},
      {"location": "Assembly-Logic", "bundle": 2, "type": "raw"}
    ]
  })");
}

// Starts from the sound manifest but swaps two indexes for names, so the checks below also show
// that a named bundle is resolved to its position in the list.
TEST(ManifestTest, ParsesEveryField) {
  Json json = SoundManifest();
  // The braces make a list of one string, not a plain string; a value that is no list would be
  // refused here.
  json["bundles"][1]["dependencies"] = {"common"};  // a bundle may be named instead of counted
  json["assets"][0]["bundle"] = "lobby";
  std::string error;
  auto manifest = Manifest::Parse(json.dump(), &error);
  ASSERT_TRUE(manifest) << error;
  EXPECT_EQ(manifest->package, "DefaultPackage");
  EXPECT_EQ(manifest->version, "1.0.3");
  EXPECT_FALSE(manifest->keepExtension);
  ASSERT_EQ(manifest->bundles.size(), 3u);
  const auto& lobby = manifest->bundles[1];
  EXPECT_EQ(lobby.name, "lobby");
  EXPECT_EQ(lobby.size, 20u);
  EXPECT_EQ(lobby.sha256, Digest('b'));
  EXPECT_EQ(lobby.tags, (std::vector<std::string>{"ui", "lobby"}));
  // The name "common" has become index 0, the same value the sound manifest gives as a number.
  EXPECT_EQ(lobby.dependencies, std::vector<size_t>{0});
  EXPECT_EQ(lobby.extension, "bundle");
  EXPECT_TRUE(manifest->bundles[2].raw);
  // A field left out of the JSON reads as an empty list, not as an error.
  EXPECT_TRUE(manifest->bundles[0].dependencies.empty());
  ASSERT_EQ(manifest->assets.size(), 3u);
  EXPECT_EQ(manifest->assets[0].bundle, 1u);
  EXPECT_EQ(manifest->assets[0].type, AssetType::Template);
  EXPECT_EQ(manifest->assets[2].type, AssetType::Raw);
  // The sum over all bundles, raw ones included: 10 + 20 + 30.
  EXPECT_EQ(manifest->TotalSize(), 60u);
}

// Checks equality twice, as values and as text. Equal values alone would not show a stable output,
// since key order or spacing could still differ between two writes.
TEST(ManifestTest, RoundTripGivesTheSameManifestAndTheSameBytes) {
  auto manifest = Manifest::Parse(SoundManifest().dump());
  ASSERT_TRUE(manifest);
  const std::string written = manifest->ToJson();
  auto again = Manifest::Parse(written);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *manifest);
  EXPECT_EQ(again->ToJson(), written);
  EXPECT_EQ(written.back(), '\n');
  // Keys are sorted: "assets" is written before "bundles", "bundles" before "format".
  EXPECT_LT(written.find("\"assets\""), written.find("\"bundles\""));
  EXPECT_LT(written.find("\"bundles\""), written.find("\"format\""));
}

// Goes the other way round from the parsing tests: the structure is filled by hand, checked with
// Problem, written, and must come back equal.
TEST(ManifestTest, BuiltManifestWritesAndReadsBack) {
  Manifest manifest;
  manifest.package = "SoundPackage";
  manifest.version = "2";
  manifest.keepExtension = true;
  // The size is 16 << 30 = 17179869184, exactly the largest one accepted; the "huge size" row
  // below refuses one byte more. The bundle is raw, so its asset must have the type Raw.
  manifest.bundles.push_back(
      {"click", uint64_t{16} << 30, Digest('0'), {"sound"}, {}, true, "wav"});
  manifest.assets.push_back({"click_wav", 0, AssetType::Raw});
  // Problem gives an empty string for a sound manifest. Checking it first shows a mistake in the
  // hand-made data here instead of as a failed parse below.
  ASSERT_EQ(manifest.Problem(), "");
  auto parsed = Manifest::Parse(manifest.ToJson());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, manifest);
}

// Four small bundles form a graph: 0 needs 1 and 2, 1 needs 2, and 2 needs 0 again, while 3 stands
// alone. The lookups are then asked for hits, misses and an index past the end.
TEST(ManifestTest, QueriesFindAssetsBundlesTagsAndDependencies) {
  Manifest manifest;
  manifest.package = "P";
  manifest.version = "1";
  for (const char* name : {"a", "b", "c", "d"}) {
    // All four share one digest, which is allowed because their sizes are equal too. An empty
    // extension is accepted as well.
    manifest.bundles.push_back({name, 1, Digest('e'), {}, {}, false, ""});
  }
  manifest.bundles[0].dependencies = {1, 2};
  manifest.bundles[1].dependencies = {2};
  manifest.bundles[2].dependencies = {0};  // a cycle back to the first
  manifest.bundles[3].tags = {"fx"};
  manifest.bundles[1].tags = {"ui", "fx"};
  manifest.assets.push_back({"x", 3, AssetType::Binary});
  // A cycle between bundles is therefore sound; only a bundle that lists itself is refused.
  ASSERT_EQ(manifest.Problem(), "");

  // Dependencies come before the bundle that needs them and the bundle asked for comes last. From
  // 0 the walk goes to 1, then 2, whose way back to 0 is already visited, so the order is 2, 1, 0.
  // Each bundle appears once despite the cycle.
  EXPECT_EQ(manifest.DependencyClosure(0), (std::vector<size_t>{2, 1, 0}));
  // The same cycle entered at 1 goes to 2 and then 0, which gives 0, 2, 1.
  EXPECT_EQ(manifest.DependencyClosure(1), (std::vector<size_t>{0, 2, 1}));
  EXPECT_EQ(manifest.DependencyClosure(3), std::vector<size_t>{3});
  // Index 4 is one past the last bundle and gives an empty list, whereas a bundle without
  // dependencies gives itself.
  EXPECT_TRUE(manifest.DependencyClosure(4).empty());
  // Matches come in bundle order.
  EXPECT_EQ(manifest.BundlesWithTags({"fx"}), (std::vector<size_t>{1, 3}));
  // One matching tag is enough: bundle 1 has "ui" but not "sound". An empty request matches
  // nothing, not everything.
  EXPECT_EQ(manifest.BundlesWithTags({"ui", "sound"}), std::vector<size_t>{1});
  EXPECT_TRUE(manifest.BundlesWithTags({}).empty());
  EXPECT_EQ(manifest.FindBundle("c"), 2u);
  EXPECT_EQ(manifest.FindBundle("z"), std::nullopt);
  // Must stop the test on failure, as the next line reads through the pointer.
  ASSERT_NE(manifest.FindAsset("x"), nullptr);
  EXPECT_EQ(manifest.FindAsset("x")->bundle, 3u);
  EXPECT_EQ(manifest.FindAsset("y"), nullptr);
}

// One row of the table: a single change to the sound manifest and the error it must cause.
struct HostileField {
  // Also becomes the test's name, so two rows must still differ once spaces and punctuation are
  // turned into underscores.
  const char* what;
  const char* pointer;  // JSON pointer into the sound manifest
  // Since null stands for removal, a row cannot put a JSON null into the manifest.
  Json value;           // null: remove the field
  // The text after "manifest refused: ", which the test adds itself.
  std::string reason;
};

class HostileManifestTest : public ::testing::TestWithParam<HostileField> {};

// Applies the row's change to a fresh sound manifest and compares the whole error text, so a
// second complaint or a different field named would fail too.
TEST_P(HostileManifestTest, IsRefusedWhole) {
  const HostileField& c = GetParam();
  Json json = SoundManifest();
  const Json::json_pointer pointer(c.pointer);
  if (c.value.is_null()) {
    // Removal goes through the parent object: "/bundles/1/size" erases the key "size" from
    // "/bundles/1". The last part is used as a key, so a row that removes something must point at
    // an object's field, not at a list element.
    json[pointer.parent_pointer()].erase(pointer.back());
  } else {
    // Writing through a pointer creates a key that is not there yet, which the rows for unknown
    // keys and for "/bundles/2/dependencies" rely on.
    json[pointer] = c.value;
  }
  std::string error;
  EXPECT_FALSE(Manifest::Parse(json.dump(), &error));
  EXPECT_EQ(error, "manifest refused: " + c.reason);
}

const char kBadChar[] = "holds a character other than letters, digits, \".\", \"_\", \"-\"";

// Takes strings because two character arrays cannot be joined with +. The head must end with a
// space, as nothing is put between the parts.
std::string Reason(const std::string& head, const std::string& tail) { return head + tail; }

// Each row must break one rule only, or the error could name another field. Renaming bundle 0 is
// such a change because "lobby" refers to it by index. Rows also fix the order of checks: in "ui",
// "ui", "u i" the repeat at index 1 is reported before the bad character at index 2. In the long
// list, t0 to t17 fill indexes 0 to 17, so the second "t3" is found at 18. Quoted values are cut
// after 64 characters, which shortens the 129-byte name but leaves a 64-character digest whole.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileManifestTest,
    ::testing::Values(
        HostileField{"parent path in file name", "/bundles/0/name", "../evil",
                     Reason("bundles[0].name \"../evil\" ", kBadChar)},
        HostileField{"absolute file name", "/bundles/1/name", "/etc/passwd",
                     Reason("bundles[1].name \"/etc/passwd\" ", kBadChar)},
        HostileField{"separator in file name", "/bundles/0/name", "a\\b",
                     Reason("bundles[0].name \"a\\b\" ", kBadChar)},
        HostileField{"dot dot file name", "/bundles/0/name", "..",
                     "bundles[0].name \"..\" holds \"..\""},
        HostileField{"dot file name", "/bundles/0/name", ".", "bundles[0].name \".\" is \".\""},
        HostileField{"empty file name", "/bundles/2/name", "", "bundles[2].name \"\" is empty"},
        HostileField{
            "overlong file name", "/bundles/0/name", std::string(129, 'n'),
            ("bundles[0].name \"" + std::string(64, 'n') + "...\" is longer than 128 bytes")},
        HostileField{"control byte in file name", "/bundles/0/name", "a\nb",
                     Reason("bundles[0].name \"a\\nb\" ", kBadChar)},
        HostileField{"bad package", "/package", "Default/../Package",
                     Reason("package \"Default/../Package\" ", kBadChar)},
        HostileField{"bad version", "/version", "1.0..3", "version \"1.0..3\" holds \"..\""},
        HostileField{"missing version", "/version", nullptr, "manifest.version is missing"},
        HostileField{"huge size", "/bundles/0/size", (uint64_t{16} << 30) + 1,
                     "bundles[0].size 17179869185 is above the limit of 17179869184 bytes"},
        HostileField{"negative size", "/bundles/0/size", -1, "bundles[0].size is negative"},
        HostileField{"fractional size", "/bundles/0/size", 1.5,
                     "bundles[0].size is not a whole number"},
        HostileField{"size as text", "/bundles/0/size", "10", "bundles[0].size is not a number"},
        HostileField{"missing size", "/bundles/1/size", nullptr, "bundles[1].size is missing"},
        HostileField{
            "short digest", "/bundles/0/sha256", std::string(63, 'a'),
            ("bundles[0].sha256 \"" + std::string(63, 'a') + "\" is not 64 lower-case hex digits")},
        HostileField{"non-hex digest", "/bundles/0/sha256", std::string(63, 'a') + "g",
                     ("bundles[0].sha256 \"" + std::string(63, 'a') +
                      "g\" is not 64 lower-case hex digits")},
        HostileField{
            "upper-case digest", "/bundles/1/sha256", std::string(64, 'B'),
            ("bundles[1].sha256 \"" + std::string(64, 'B') + "\" is not 64 lower-case hex digits")},
        HostileField{"dangling dependency index", "/bundles/1/dependencies/0", 7,
                     "bundles[1].dependencies[0] refers to bundle 7 of 3"},
        HostileField{"dangling dependency name", "/bundles/1/dependencies/0", "nothing",
                     "bundles[1].dependencies[0] names no bundle of the manifest: \"nothing\""},
        HostileField{"self dependency", "/bundles/1/dependencies/0", 1,
                     "bundles[1].dependencies[0] refers to the bundle itself"},
        HostileField{"dependency on a raw file", "/bundles/1/dependencies/0", 2,
                     "bundles[1].dependencies[0] refers to a raw bundle"},
        HostileField{"raw file with dependencies", "/bundles/2/dependencies", Json::array({0}),
                     "bundles[2].dependencies: a raw bundle cannot depend on other bundles"},
        HostileField{"repeated dependency", "/bundles/1/dependencies", Json::array({0, "common"}),
                     "bundles[1].dependencies[1] repeats a dependency"},
        HostileField{"dependencies not a list", "/bundles/1/dependencies", 0,
                     "bundles[1].dependencies is not a list"},
        HostileField{"bad extension", "/bundles/0/extension", "../x",
                     Reason("bundles[0].extension \"../x\" ", kBadChar)},
        HostileField{"tag with a space", "/bundles/0/tags/0", "u i",
                     Reason("bundles[0].tags[0] \"u i\" ", kBadChar)},
        HostileField{"repeated tag", "/bundles/1/tags/1", "ui", "bundles[1].tags[1] repeats a tag"},
        HostileField{"repeated tag before a bad one", "/bundles/1/tags",
                     Json::array({"ui", "ui", "u i"}), "bundles[1].tags[1] repeats a tag"},
        HostileField{"repeated tag in a long list", "/bundles/0/tags",
                     Json::array({"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9",
                                  "t10", "t11", "t12", "t13", "t14", "t15", "t16", "t17", "t3"}),
                     "bundles[0].tags[18] repeats a tag"},
        HostileField{"repeated bundle name", "/bundles/1/name", "common",
                     "bundles[1].name \"common\" repeats another bundle's name"},
        HostileField{"same digest other size", "/bundles/1/sha256", std::string(64, 'a'),
                     "bundles[1].size differs from another bundle with the same sha256"},
        HostileField{"raw flag not a bool", "/bundles/0/raw", 1,
                     "bundles[0].raw is not true or false"},
        HostileField{"unknown bundle key", "/bundles/0/path", "x",
                     "bundles[0] has the unknown key \"path\""},
        HostileField{"asset in a missing bundle", "/assets/1/bundle", 3,
                     "assets[1].bundle refers to bundle 3 of 3"},
        HostileField{"asset bundle negative", "/assets/1/bundle", -1,
                     "assets[1].bundle is negative"},
        HostileField{"asset location with separator", "/assets/0/location", "Prefabs/Lobby",
                     Reason("assets[0].location \"Prefabs/Lobby\" ", kBadChar)},
        HostileField{"repeated location", "/assets/1/location", "GameStart_Lobby_prefab",
                     "assets[1].location \"GameStart_Lobby_prefab\" repeats another asset's "
                     "location"},
        HostileField{"unknown type", "/assets/1/type", "movie",
                     "assets[1].type is not a known type: \"movie\""},
        HostileField{"raw asset in a bundle file", "/assets/1/type", "raw",
                     "assets[1].type: a raw asset must live in a raw bundle"},
        HostileField{"bundle asset in a raw file", "/assets/2/type", "text",
                     "assets[2].type: an asset of a raw bundle must be of type \"raw\""},
        HostileField{"format 2", "/format", 2, "format is 2, not 1"},
        HostileField{"format as text", "/format", "1", "format is \"1\", not 1"},
        HostileField{"missing format", "/format", nullptr, "format is missing"},
        HostileField{"bundles not a list", "/bundles", Json::object(), "bundles is not a list"},
        HostileField{"asset not an object", "/assets/0", "x", "assets[0] is not an object"},
        HostileField{"unknown top key", "/signature", "x",
                     "manifest has the unknown key \"signature\""}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest accepts only letters, digits and underscores here, so "non-hex digest" becomes
      // "non_hex_digest". The cast is needed because isalnum is undefined for negative char
      // values.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// Separates text that does not parse from JSON of the wrong kind: a list and a string are valid
// JSON but no object. Empty text, a manifest cut in half and a byte that is not valid UTF-8 all
// count as invalid JSON.
TEST(ManifestTest, TextThatIsNoManifestIsRefused) {
  const std::string valid = SoundManifest().dump();
  const std::pair<std::string, std::string> cases[] = {
      {"", "manifest is not valid JSON"},
      {valid.substr(0, valid.size() / 2), "manifest is not valid JSON"},
      {"[]", "manifest is not an object"},
      {"\"text\"", "manifest is not an object"},
      {"{\"format\":1,\"package\":\"\xff\"}", "manifest is not valid JSON"},
  };
  for (const auto& [text, reason] : cases) {
    std::string error;
    EXPECT_FALSE(Manifest::Parse(text, &error)) << text;
    EXPECT_EQ(error, "manifest refused: " + reason) << text;
  }
}

TEST(ManifestTest, HugeListsAreRefusedBeforeTheyAreWalked) {
  Json json = SoundManifest();
  // Starts from an empty list so that the bundle's own "ui" tag does not add to the count.
  json["bundles"][0]["tags"] = Json::array();
  // The bound is inclusive, so t0 to t64 make 65 tags, one above the limit. They are distinct and
  // well formed, which leaves their number as the only reason to refuse.
  for (int i = 0; i <= 64; ++i) json["bundles"][0]["tags"].push_back("t" + std::to_string(i));
  std::string error;
  EXPECT_FALSE(Manifest::Parse(json.dump(), &error));
  // The error names the list as a whole, without an element index.
  EXPECT_EQ(error, "manifest refused: bundles[0].tags holds more than 64 tags");
}

}  // namespace
