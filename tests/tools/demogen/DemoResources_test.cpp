// The demo's hand-written inputs of the generator and the player: the committed key pair and its
// built-in copy, and the built-in asset index whose rows all lead to built-in resources.
#include <gtest/gtest.h>

#include <sstream>

#include "DemoContent.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Ed25519.h"
#include "engine/io/Files.h"

namespace {

using demogen_test::DemoFolder;

TEST(DemoResourcesTest, BuiltinPublicKeyIsTheHalfOfTheCommittedDemoKey) {
  auto privateKey = engine::files::ReadText(DemoFolder() / "keys/demo-private-key.pem");
  auto publicKey = engine::files::ReadText(DemoFolder() / "keys/demo-public-key.pem");
  auto builtin = engine::files::ReadText(DemoFolder() / "resources/logic_public_key.txt");
  ASSERT_TRUE(privateKey && publicKey && builtin);
  EXPECT_EQ(*builtin, *publicKey);
  std::string error;
  EXPECT_EQ(engine::Ed25519::PublicKeyOf(*privateKey, &error), *publicKey) << error;
}

TEST(DemoResourcesTest, EveryRowOfTheBuiltinAssetIndexLeadsToABuiltinResource) {
  auto text = engine::files::ReadText(DemoFolder() / "resources/bundle_assets.txt");
  ASSERT_TRUE(text);
  engine::BuiltinResources::SetRoot(DemoFolder() / "resources");
  std::stringstream lines(*text);
  std::string line;
  size_t rows = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '|');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 4u) << line;
    // The index drops the root folder of the bundle name; the rest is the resource's folder.
    const std::string& bundle = fields[3];
    ASSERT_NE(bundle.find('/'), std::string::npos) << line;
    const std::string path = bundle.substr(bundle.find('/') + 1) + "/" + fields[1];
    const bool found = fields[2] == "prefab" ? bool(engine::BuiltinResources::LoadTemplate(path))
                                             : bool(engine::BuiltinResources::LoadText(path));
    EXPECT_TRUE(found) << line << " -> " << path;
    ++rows;
  }
  EXPECT_GE(rows, 3u);
  engine::BuiltinResources::Reset();
}

}  // namespace
