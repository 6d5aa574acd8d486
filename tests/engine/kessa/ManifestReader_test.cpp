// The manifest reader reads the JSON parser's events straight into a manifest; it must read every
// text as a walk of the whole JSON tree would (ManifestTreeReference): the same manifest, or the
// same first fault, whatever order the faults come in within the text, with repeated keys, deep
// nesting and numbers at the edges of what the parser takes.
#include "engine/kessa/ManifestReader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "ManifestTreeReference.h"

namespace {

using Json = nlohmann::json;
using kessa::Manifest;
using kessa::ManifestReader;
using kessa_test::ManifestTreeReference;

// Bundles named by later and earlier bundles, assets by name and by index.
Json Base() {
  // The digests differ, so no two bundles share a sha256.
  const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
  // The bundles form a cycle: "common" names "fx", which comes after it, and "fx" names index 0,
  // so a name cannot be resolved at the moment it is met. Json keeps object keys sorted, so in the
  // dumped text the assets even come before the bundles they refer to. Optional keys are left out
  // here and there (the first bundle has no "raw", the second no "extension", the third neither
  // "tags" nor "dependencies"), which puts their defaults to use.
  return Json::parse(R"({
    "format": 1, "package": "DefaultPackage", "version": "1.0.3", "keepExtension": true,
    "bundles": [
      {"name": "common", "size": 10, "sha256": ")" +
                     a + R"(", "tags": ["ui", "all"],
       "dependencies": ["fx"], "extension": "bundle"},
      {"name": "fx", "size": 20, "sha256": ")" +
                     b + R"(", "tags": ["fx"],
       "dependencies": [0], "raw": false},
      {"name": "Assembly-Logic", "size": 30, "sha256": ")" +
                     c + R"(", "raw": true,
       "extension": "rawfile"}
    ],
    "assets": [
      {"location": "GameStart_Lobby_prefab", "bundle": "fx", "type": "template"},
      {"location": "AOT_txt", "bundle": 0, "type": "text"},
      {"location": "Assembly-Logic", "bundle": "Assembly-Logic", "type": "raw"}
    ]
  })");
}

// Values put in as raw text, so that the table also holds what a JSON value cannot be built from.
const std::vector<std::string>& RawValues() {
  // Built once, on the first call; the tests walk the table again for each pointer or key, so they
  // get a reference to the one copy.
  static const std::vector<std::string> values = [] {
    // The numbers sit on both sides of a limit: 18446744073709551615 still fits an unsigned 64-bit
    // value, 18446744073709551616 does not, and -9223372036854775809 is one below the lowest
    // signed one. "common" and "fx" are names of bundles in Base(), so some replacements still
    // give a manifest that is accepted.
    std::vector<std::string> v{"null",
                               "true",
                               "false",
                               "0",
                               "1",
                               "2",
                               "3",
                               "7",
                               "-1",
                               "-0",
                               "1.5",
                               "1.0",
                               "1e2",
                               "1e400",
                               "18446744073709551615",
                               "18446744073709551616",
                               "-9223372036854775809",
                               R"("")",
                               R"("x")",
                               R"("common")",
                               R"("fx")",
                               R"("../evil")",
                               R"("raw")",
                               R"("text")",
                               R"("1")",
                               "[]",
                               "[0]",
                               R"(["fx"])",
                               "[1.5]",
                               "[null]",
                               "[[]]",
                               "{}",
                               R"({"a":1})"};
    // A thousand lists inside each other, all closed, so the text stays valid JSON and the value
    // is at fault only for its place in the manifest.
    v.push_back(std::string(1000, '[') + std::string(1000, ']'));
    std::string many = "[";
    // Gives t0 to t64, 65 texts and so one more than the 64 tags a bundle may have. The comma goes
    // before each entry but the first.
    for (int i = 0; i < 65; ++i) many += (i ? ",\"t" : "\"t") + std::to_string(i) + "\"";
    v.push_back(many + "]");
    return v;
  }();
  return values;
}

// The text of `json` with the placeholder strings replaced by raw texts.
class Text {
 public:
  explicit Text(Json json) : json_(std::move(json)) {}

  // Sets the value at `pointer` to `raw`; false when the pointer leads into no list or object.
  bool Set(const std::string& pointer, const std::string& raw) {
    // The empty pointer means the whole document. It has no last part, so back() below would throw
    // on it.
    if (pointer.empty()) {
      json_ = Placeholder(raw);
      return true;
    }
    const Json::json_pointer at(pointer);
    // An earlier Set may have turned the parent into a placeholder string. Once
    // "/bundles/1/dependencies" is set, "/bundles/1/dependencies/1" has a string as its parent,
    // and indexing into that would throw.
    if (!json_.contains(at.parent_pointer()) || !json_[at.parent_pointer()].is_structured())
      return false;
    // In a list an index must exist already, while "-" appends. Bundle 1 of Base() has one
    // dependency, so "/bundles/1/dependencies/1" is turned down at first and accepted once "-" has
    // added a second. In an object a new key such as "/zz" is simply added.
    if (json_[at.parent_pointer()].is_array() && at.back() != "-" && !json_.contains(at))
      return false;
    json_[at] = Placeholder(raw);
    return true;
  }

  // Adds `key` once more to the object at `pointer`, before (sorted first) or after the one there.
  void Repeat(const std::string& pointer, const std::string& key, const std::string& raw,
              bool before) {
    // A Json object cannot hold a key twice, so the repeat goes in under a marker key that Write
    // renames. \x01 sorts before the letters and \x7f after them, which fixes where dump() puts
    // it. The number keeps markers distinct and, for up to ten of them, in the order they were
    // added.
    const std::string marker = (before ? "\x01" : "\x7f") + std::to_string(keys_.size());
    // Both keys are kept in dumped form, quotes and escapes included, since that is how they stand
    // in the text. The closing quote also stops marker 1 from matching marker 10.
    keys_.push_back({Json(marker).dump(), Json(key).dump()});
    json_[Json::json_pointer(pointer)][marker] = Placeholder(raw);
  }

  // The pointer must not be empty and must lead to an existing entry. Removing from a list moves
  // the later entries down: without the first bundle, index 0 means "fx".
  void Remove(const std::string& pointer) {
    const Json::json_pointer at(pointer);
    Json& parent = json_[at.parent_pointer()];
    if (parent.is_array())
      parent.erase(std::stoul(at.back()));
    else
      parent.erase(at.back());
  }

  std::string Write() const {
    std::string text = json_.dump();
    // Raw texts go in after the dump, so Json never parses or rewrites them: -0 and 1e400 reach
    // the readers as they were given.
    for (const auto& [from, to] : values_) Replace(text, Json(from).dump(), to);
    for (const auto& [from, to] : keys_) Replace(text, from, to);
    return text;
  }

 private:
  std::string Placeholder(const std::string& raw) {
    const std::string marker = "\x02" + std::to_string(values_.size());
    values_.push_back({marker, raw});
    return marker;
  }
  // Replaces the first match, which is enough because each marker is used once. A marker is gone
  // when a later Set overwrote it or something around it, as "/assets" does after
  // "/assets/0/bundle"; then the text stays as it is.
  static void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }

  Json json_;
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::pair<std::string, std::string>> keys_;
};

// Lists a value before its children, so lists and objects get replaced whole as well as entry by
// entry: "", "/assets", "/assets/0", "/assets/0/bundle" and so on. Keys go in unescaped, which
// works as long as none contains "/" or "~".
void Pointers(const Json& json, const std::string& prefix, std::vector<std::string>& out) {
  out.push_back(prefix);
  if (json.is_array()) {
    for (size_t i = 0; i < json.size(); ++i)
      Pointers(json[i], prefix + "/" + std::to_string(i), out);
  } else if (json.is_object()) {
    for (const auto& item : json.items()) Pointers(item.value(), prefix + "/" + item.key(), out);
  }
}

std::vector<std::string> AllPointers() {
  std::vector<std::string> out;
  Pointers(Base(), "", out);
  return out;
}

// Both readers on one text: the same manifest, or no manifest and the same fault.
void ExpectSameReading(const std::string& text) {
  SCOPED_TRACE(text.substr(0, 600));
  std::string streamed, walked;
  std::optional<Manifest> read = ManifestReader().Read(text, &streamed);
  std::optional<Manifest> reference = ManifestTreeReference().Read(text, &walked);
  // A failed ASSERT leaves just this function, so the caller's loops go on with the next text.
  // Past it both readers have a manifest or neither has, which the dereferences below rely on.
  ASSERT_EQ(read.has_value(), reference.has_value()) << streamed << " / " << walked;
  if (read) {
    EXPECT_EQ(*read, *reference);
    return;
  }
  EXPECT_EQ(streamed, walked);
}

TEST(ManifestReaderTest, ReadsTheBaseWithNamesResolved) {
  std::string error;
  std::optional<Manifest> manifest = ManifestReader().Read(Base().dump(), &error);
  ASSERT_TRUE(manifest) << error;
  EXPECT_EQ(manifest->bundles[0].dependencies, std::vector<size_t>{1});  // "fx" comes later
  EXPECT_EQ(manifest->bundles[1].dependencies, std::vector<size_t>{0});
  EXPECT_EQ(manifest->assets[0].bundle, 1u);
  EXPECT_EQ(manifest->assets[2].bundle, 2u);
  EXPECT_TRUE(manifest->keepExtension);
  ExpectSameReading(Base().dump());
}

TEST(ManifestReaderTest, EveryValueReplacedReadsAsTheTreeWalkReadsIt) {
  for (const std::string& pointer : AllPointers()) {
    for (const std::string& raw : RawValues()) {
      Text text(Base());
      // The result can be ignored: the pointers come from Base() itself, so each place exists.
      text.Set(pointer, raw);
      ExpectSameReading(text.Write());
    }
    if (pointer.empty()) continue;
    Text removed(Base());
    removed.Remove(pointer);
    ExpectSameReading(removed.Write());
  }
}

// Of two equal keys the Json tree keeps the last value. With `before` set, a value Base() already
// has comes later and wins; otherwise `raw` wins. A fault inside the losing value must then go
// unreported, unless it spoils the whole text, as 1e400 does.
TEST(ManifestReaderTest, RepeatedKeysCountWithTheirLastValue) {
  const std::pair<std::string, std::vector<std::string>> objects[] = {
      {"", {"format", "package", "version", "keepExtension", "bundles", "assets", "zz", "a"}},
      {"/bundles/0",
       {"name", "size", "sha256", "tags", "dependencies", "raw", "extension", "zz", "a"}},
      {"/bundles/2", {"name", "dependencies", "raw", "tags"}},
      {"/assets/0", {"location", "bundle", "type", "zz"}},
      {"/assets/1", {"bundle", "type"}},
  };
  for (const auto& [pointer, keys] : objects) {
    for (const std::string& key : keys) {
      for (const std::string& raw : RawValues()) {
        for (bool before : {true, false}) {
          Text text(Base());
          text.Repeat(pointer, key, raw, before);
          ExpectSameReading(text.Write());
        }
      }
    }
  }
}

TEST(ManifestReaderTest, OfTwoFaultsTheTreeWalkOrderNamesTheFirst) {
  // The order of the text is not the order of the checks: "assets" is written before "bundles",
  // yet a bad bundle size is named before an asset's unknown bundle. "/bundles/-" appends a
  // fourth, empty bundle, which lacks its name.
  const std::pair<std::string, std::string> faults[] = {
      {"/zz", "1"},
      {"/format", "2"},
      {"/version", "5"},
      {"/keepExtension", "1"},
      {"/assets", "{}"},
      {"/bundles/-", "{}"},
      {"/bundles/0/size", "-1"},
      {"/bundles/2/name", "7"},
      {"/bundles/1/tags/0", "1"},
      {"/bundles/0/dependencies/0", R"("nothing")"},
      {"/bundles/1/dependencies/1", "1.5"},
      {"/bundles/1/dependencies/-", "9"},
      {"/bundles/1/dependencies", "3"},
      {"/assets/0/bundle", R"("nothing")"},
      {"/assets/1/type", R"("movie")"},
      {"/assets/2/bundle", "9"},
      {"/assets/1/zz", "0"},
      {"/bundles/2/aa", "0"},
  };
  for (const auto& first : faults) {
    // Both orders of a pair are tried because they can give different texts: with "/assets" set
    // first there is no place left for "/assets/0/bundle", while the other way round the list is
    // overwritten.
    for (const auto& second : faults) {
      if (&first == &second) continue;
      Text text(Base());
      text.Set(first.first, first.second);
      if (!text.Set(second.first, second.second)) continue;
      ExpectSameReading(text.Write());
    }
  }
}

TEST(ManifestReaderTest, OfUnknownKeysTheFirstInSortedOrderIsNamed) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "manifest has the unknown key \"Zz\""},
      {"/bundles/1", "bundles[1] has the unknown key \"Zz\""},
      {"/assets/2", "assets[2] has the unknown key \"Zz\""},
  };
  for (const auto& [pointer, reason] : cases) {
    Text text(Base());
    // Sorted by bytes these are Zz, a, b, zz, as capitals come before small letters; in the text
    // they stand in the order of this list.
    for (const char* key : {"zz", "a", "Zz", "b"}) text.Repeat(pointer, key, "0", false);
    const std::string written = text.Write();
    ASSERT_LT(written.find("\"zz\""), written.find("\"Zz\"")) << written;  // text order differs
    std::string error;
    EXPECT_FALSE(ManifestReader().Read(written, &error));
    EXPECT_EQ(error, reason);
    ExpectSameReading(written);
  }
}

TEST(ManifestReaderTest, TextsThatAreNoJsonAreRefusedWhateverElseIsWrong) {
  Text faulty(Base());
  faulty.Set("/zz", "1");  // a fault early in the text, then the text breaks off
  const std::string texts[] = {Base().dump(), faulty.Write()};
  for (const std::string& text : texts) {
    // The cuts run from the empty text to one that lacks just its closing brace. Broken JSON
    // outranks any fault in the values, so a reader cannot give its answer before it has seen the
    // end.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{40}, text.size() / 2, text.size() - 1}) {
      std::string error;
      EXPECT_FALSE(ManifestReader().Read(text.substr(0, cut), &error));
      EXPECT_EQ(error, "manifest is not valid JSON");
    }
    std::string error;
    EXPECT_FALSE(ManifestReader().Read(text + "{}", &error));
    EXPECT_EQ(error, "manifest is not valid JSON");
  }
}

TEST(ManifestReaderTest, DeepValuesAreNamedWithoutBeingWalked) {
  // Code that calls itself once per level could run out of stack on a million levels.
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  const std::pair<std::string, std::string> cases[] = {
      {"/format", "format is a list, not 1"},
      {"/zz", "manifest has the unknown key \"zz\""},
      {"/bundles/0/tags/0", "bundles[0].tags[0] is not a text"},
      {"/assets/2/bundle", "assets[2].bundle is not a number"},
  };
  for (const auto& [pointer, reason] : cases) {
    Text text(Base());
    text.Set(pointer, deep);
    std::string error;
    EXPECT_FALSE(ManifestReader().Read(text.Write(), &error)) << pointer;
    EXPECT_EQ(error, reason);
  }
  std::string error;
  EXPECT_FALSE(ManifestReader().Read(std::string(1000000, '['), &error));
  EXPECT_EQ(error, "manifest is not valid JSON");
}

TEST(ManifestReaderTest, ListsPastTheirLimitAreCountedNotKept) {
  const std::pair<std::string, std::pair<size_t, std::string>> cases[] = {
      {"/bundles", {Manifest::kMaxBundles + 1, "bundles holds more than 100000 bundles"}},
      {"/assets", {Manifest::kMaxAssets + 1, "assets holds more than 1000000 assets"}},
      {"/bundles/1/dependencies",
       {Manifest::kMaxDependenciesPerBundle + 1,
        "bundles[1].dependencies holds more than 10000 bundles"}},
  };
  for (const auto& [pointer, limit] : cases) {
    std::string list = "[";
    // Each {} would itself be a fault, whether as a bundle, an asset or a dependency. The expected
    // reasons name the count, so the limit has to win over what the entries hold.
    for (size_t i = 0; i < limit.first; ++i) list += i ? ",{}" : "{}";
    Text text(Base());
    text.Set(pointer, list + "]");
    std::string error;
    EXPECT_FALSE(ManifestReader().Read(text.Write(), &error)) << pointer;
    EXPECT_EQ(error, limit.second);
  }
}

TEST(ManifestReaderTest, NumbersAtTheParsersEdges) {
  // The kind the parser gives a number decides the reason, not its value: 1e2 equals 100 but is
  // held as floating point.
  const std::pair<std::string, std::string> cases[] = {
      {"-0", "bundles[0].size is negative"},  // the parser takes -0 as a signed whole number
      {"18446744073709551616", "bundles[0].size is not a whole number"},  // past 64 bits
      {"-9223372036854775809", "bundles[0].size is not a whole number"},
      {"1e2", "bundles[0].size is not a whole number"},
      {"1e400", "manifest is not valid JSON"},  // no finite number
  };
  for (const auto& [raw, reason] : cases) {
    Text text(Base());
    text.Set("/bundles/0/size", raw);
    std::string error;
    EXPECT_FALSE(ManifestReader().Read(text.Write(), &error)) << raw;
    EXPECT_EQ(error, reason) << raw;
  }
  Text largest(Base());
  largest.Set("/bundles/0/size", "18446744073709551615");
  std::string error;
  std::optional<Manifest> manifest = ManifestReader().Read(largest.Write(), &error);
  ASSERT_TRUE(manifest) << error;  // the value check (Manifest::Problem) refuses it later
  EXPECT_EQ(manifest->bundles[0].size, UINT64_MAX);
}

}  // namespace
