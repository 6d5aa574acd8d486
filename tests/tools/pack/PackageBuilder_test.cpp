// The package builder: the server layout and the shipped folder it writes, that every file is
// what the manifest says it is, that the same input gives the same bytes, signatures of raw files,
// and hostile or broken descriptions refused before anything is written.
#include "tools/pack/PackageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/bundle/BundleFile.h"
#include "engine/hotupdate/ModuleLoader.h"
#include "engine/io/Ed25519.h"
#include "engine/io/Files.h"
#include "engine/kessa/ManifestDigest.h"
#include "engine/kessa/ManifestFiles.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::BundleAssetKind;
using kessa::ManifestDigest;
using kessa::ManifestFiles;
using Json = nlohmann::json;
using testing_support::TempDir;

// Every file below folder (relative path -> bytes).
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // A folder that was never created counts as an empty tree, since the iterator would throw on it.
  // Tests of refused builds rely on this.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders themselves are skipped, so an empty folder leaves no entry. Keys are relative to the
    // folder, which lets trees under different roots compare equal.
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = *engine::files::ReadText(entry.path());
  }
  return files;
}

// Taking a string_view keeps zero bytes when the caller passes a std::string of known length; a
// bare literal would end at its first zero.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Holds the sources, the output folder and the keys that a build needs. GoogleTest makes a new
// fixture for each test, so changing a source or a key here affects no other test.
class PackageBuilderTest : public ::testing::Test {
 protected:
  // Writes each source that Description() names. The key pair is new on every run, so a test can't
  // hard-code a signature or the hash of a signature file.
  void SetUp() override {
    content.Write("ui/lobby.json", R"({"name":"Lobby","children":[]})");
    content.Write("ui/window.json", R"({"name":"NetStateWindow"})");
    content.Write("scenes/login.json", R"({"objects":[]})");
    content.Write("text/aot.txt", "sound;ui;fx");
    // The length must be given: built from the literal alone, the string would stop at the leading
    // zero byte and be empty. These bytes are also no valid JSON, which the table of broken
    // descriptions uses.
    content.Write("data/blob.bin", std::string("\x00\x01\xff", 3));
    content.Write("logic/Assembly-Logic.so", "ELF module bytes");
    content.Write("logic/Assembly-Logic.pdb", "symbols");
    auto pair = engine::Ed25519::GenerateKeyPair();
    ASSERT_TRUE(pair);
    keys = *pair;
  }

  // Returns a new value each time, so a test may edit its copy. The order matters: tests index the
  // manifest as 0 common, 1 lobby, 2 module, 3 its signature, 4 symbols, and the JSON pointers of
  // the broken cases count on the same positions.
  static Json Description() {
    return Json::parse(R"({
      "package": "DefaultPackage",
      "version": "1.0.3",
      "bundles": [
        {"name": "common", "tags": ["ui"], "shipped": true, "assets": [
          {"location": "Window_NetStateWindow_prefab", "source": "ui/window.json",
           "kind": "template"},
          {"location": "AOT_txt", "source": "text/aot.txt", "kind": "text"}]},
        {"name": "lobby", "tags": ["lobby"], "dependencies": ["common"], "assets": [
          {"location": "GameStart_Lobby_prefab", "source": "ui/lobby.json", "kind": "template"},
          {"location": "Login", "source": "scenes/login.json", "kind": "scene"},
          {"location": "blob", "source": "data/blob.bin", "kind": "binary"}]}
      ],
      "rawFiles": [
        {"location": "Assembly-Logic", "source": "logic/Assembly-Logic.so", "sign": true,
         "shipped": true},
        {"location": "Assembly-Logic_pdb", "source": "logic/Assembly-Logic.pdb"}
      ]
    })");
  }

  // The options are filled by position: content, output, shipped folder, signing key. The fifth
  // field, which forces a rewrite, keeps its default here, so a test that needs it builds its own
  // options.
  pack::PackResult Build(const Json& description, const fs::path& out, const fs::path& shipped) {
    pack::PackOptions options{content.path(), out, shipped, keys.privateKeyPem};
    return pack::PackageBuilder::Build(description.dump(), options);
  }

  // Sources and results live in separate folders, so an empty tree below output proves that a
  // build wrote nothing.
  TempDir content;
  TempDir output;
  // The private half signs in Build; the public half checks the signature and also serves as a key
  // of the wrong sort.
  engine::Ed25519KeyPair keys;
};

TEST_F(PackageBuilderTest, WritesTheServerLayoutAndEveryFileMatchesTheManifest) {
  pack::PackResult result = Build(Description(), output / "server", {});
  ASSERT_TRUE(result.ok) << result.error;
  const kessa::Manifest& manifest = result.manifest;
  ASSERT_EQ(manifest.bundles.size(), 5u);  // common, lobby, the module, its signature, symbols

  // Not const, because the lookups below use operator[]. A missing file then reads as an empty
  // string and fails its check instead of throwing.
  std::map<std::string, std::string> served = Tree(output / "server");
  // Only the .version file has a name without the version in it, so it can be found without
  // knowing which version is current; its content then leads to the other two.
  std::set<std::string> expected{"PackageManifest_DefaultPackage.version",
                                 "PackageManifest_DefaultPackage_1.0.3.json",
                                 "PackageManifest_DefaultPackage_1.0.3.hash"};
  for (const auto& bundle : manifest.bundles) expected.insert(bundle.sha256);  // no extensions
  std::set<std::string> names;
  for (const auto& [name, bytes] : served) names.insert(name);
  // Comparing whole sets also catches files too many, such as a leftover temporary file.
  EXPECT_EQ(names, expected);

  EXPECT_EQ(served["PackageManifest_DefaultPackage.version"], "1.0.3");
  const std::string& json = served["PackageManifest_DefaultPackage_1.0.3.json"];
  // The digest covers the exact bytes of the JSON file, so any change of its formatting changes
  // the .hash file too.
  EXPECT_EQ(served["PackageManifest_DefaultPackage_1.0.3.hash"], ManifestDigest::Sha256Hex(json));
  std::string error;
  auto parsed = kessa::Manifest::Parse(json, &error);
  ASSERT_TRUE(parsed) << error;
  // The manifest handed back to the caller must equal the one that readers parse from the served
  // file.
  EXPECT_EQ(*parsed, manifest);
  for (const auto& bundle : manifest.bundles) {
    EXPECT_EQ(served[bundle.sha256].size(), bundle.size) << bundle.name;
    // A bundle's file name is the digest of its content, so one comparison checks both the name
    // and the bytes.
    EXPECT_EQ(ManifestDigest::Sha256Hex(served[bundle.sha256]), bundle.sha256) << bundle.name;
  }
  // The last written file is the version file: a server never names a half-written version.
  ASSERT_FALSE(result.written.empty());
  EXPECT_EQ(result.written.back().filename(), "PackageManifest_DefaultPackage.version");
}

TEST_F(PackageBuilderTest, ManifestDescribesBundlesAssetsTagsAndDependencies) {
  pack::PackResult result = Build(Description(), output / "server", {});
  ASSERT_TRUE(result.ok) << result.error;
  const kessa::Manifest& m = result.manifest;
  EXPECT_EQ(m.package, "DefaultPackage");
  EXPECT_EQ(m.version, "1.0.3");
  // Bundles come first in description order, then the raw files, with a signature directly behind
  // the file it signs.
  EXPECT_EQ(m.bundles[0].name, "common");
  // The description gives no extension here, so bundles fall back to "bundle" and raw files to
  // "rawfile". The manifest records them even though the served names leave them out.
  EXPECT_EQ(m.bundles[0].extension, "bundle");
  EXPECT_EQ(m.bundles[0].tags, std::vector<std::string>{"ui"});
  // The description names its dependencies, while the manifest stores positions: "common" becomes
  // 0.
  EXPECT_EQ(m.bundles[1].dependencies, std::vector<size_t>{0});
  EXPECT_EQ(m.bundles[2].name, "Assembly-Logic");
  EXPECT_TRUE(m.bundles[2].raw);
  EXPECT_EQ(m.bundles[2].extension, "rawfile");
  EXPECT_EQ(m.bundles[3].name, "Assembly-Logic_sig");
  // The fixed text is 14 characters for the version line, 8 for "ed25519 " and 1 for the last
  // newline, 23 in all. The 64 signature bytes are written as two hex digits each, 128 more, which
  // makes 151.
  EXPECT_EQ(m.bundles[3].size, std::string("version 1.0.3\ned25519 \n").size() + 2 * engine::Ed25519::kSignatureSize);
  EXPECT_EQ(m.bundles[4].name, "Assembly-Logic_pdb");
  // Listed in manifest order and compared by index, so this checks the order as well as the types.
  // The generated signature is a raw asset of its own.
  const std::pair<const char*, kessa::AssetType> assets[] = {
      {"Window_NetStateWindow_prefab", kessa::AssetType::Template},
      {"AOT_txt", kessa::AssetType::Text},
      {"GameStart_Lobby_prefab", kessa::AssetType::Template},
      {"Login", kessa::AssetType::Scene},
      {"blob", kessa::AssetType::Binary},
      {"Assembly-Logic", kessa::AssetType::Raw},
      {"Assembly-Logic_sig", kessa::AssetType::Raw},
      {"Assembly-Logic_pdb", kessa::AssetType::Raw}};
  // Must stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(m.assets.size(), std::size(assets));
  for (size_t i = 0; i < m.assets.size(); ++i) {
    EXPECT_EQ(m.assets[i].location, assets[i].first);
    EXPECT_EQ(m.assets[i].type, assets[i].second) << assets[i].first;
  }
  EXPECT_EQ(m.FindAsset("Login")->bundle, 1u);
}

TEST_F(PackageBuilderTest, BundleFilesHoldTheSourcesAndRawFilesAreTheSourceBytes) {
  pack::PackResult result = Build(Description(), output / "server", {});
  ASSERT_TRUE(result.ok) << result.error;
  const kessa::Manifest& m = result.manifest;
  std::string error;
  auto lobby = engine::BundleFile::Open(output / "server" / m.bundles[1].sha256, &error);
  ASSERT_TRUE(lobby) << error;
  // Only the scene asset is reported, although the bundle also holds a template and a binary
  // asset.
  EXPECT_EQ(lobby->SceneNames(), std::vector<std::string>{"Login"});
  // The template comes back byte for byte: the builder checks that it is JSON but doesn't reformat
  // it.
  EXPECT_EQ(lobby->Load("GameStart_Lobby_prefab", BundleAssetKind::Template),
            Bytes(R"({"name":"Lobby","children":[]})"));
  EXPECT_EQ(lobby->Load("blob", BundleAssetKind::Binary), Bytes(std::string("\x00\x01\xff", 3)));
  auto common = engine::BundleFile::Open(output / "server" / m.bundles[0].sha256);
  ASSERT_TRUE(common);
  EXPECT_EQ(common->Load("AOT_txt", BundleAssetKind::Text), Bytes("sound;ui;fx"));
  // Raw files have no container around them, so they are read directly and not through BundleFile.
  EXPECT_EQ(engine::files::ReadText(output / "server" / m.bundles[2].sha256), "ELF module bytes");
  EXPECT_EQ(engine::files::ReadText(output / "server" / m.bundles[4].sha256), "symbols");
}

TEST_F(PackageBuilderTest, SignatureOfTheRawFileVerifiesAndAFlippedByteFails) {
  pack::PackResult result = Build(Description(), output / "server", {});
  ASSERT_TRUE(result.ok) << result.error;
  const fs::path folder = output / "server";
  auto module = *engine::files::ReadBytes(folder / result.manifest.bundles[2].sha256);
  auto signature = *engine::files::ReadBytes(folder / result.manifest.bundles[3].sha256);
  using engine::hotupdate::ModuleLoader;
  std::string error;
  // The signature covers the file together with the package version.
  EXPECT_TRUE(ModuleLoader::CheckSignature(module, signature, keys.publicKeyPem, "1.0.3", &error)) << error;
  // The first 14 bytes are the version line with its newline, so the signature file itself tells
  // which version it was made for.
  EXPECT_EQ(std::string(signature.begin(), signature.begin() + 14), "version 1.0.3\n");
  // Module, signature and key all match here; the other version alone must make the check fail. A
  // module signed for one version therefore doesn't pass as part of another.
  EXPECT_FALSE(ModuleLoader::CheckSignature(module, signature, keys.publicKeyPem, "1.0.4"));
  module.back() ^= 0x01;
  EXPECT_FALSE(ModuleLoader::CheckSignature(module, signature, keys.publicKeyPem, "1.0.3"));
  auto other = engine::Ed25519::GenerateKeyPair();
  // Flipping the same bit again restores the module, so the last check can fail only because of
  // the foreign key.
  module.back() ^= 0x01;
  EXPECT_FALSE(ModuleLoader::CheckSignature(module, signature, other->publicKeyPem, "1.0.3"));
}

TEST_F(PackageBuilderTest, ShippedFolderHoldsTheShippedFilesAndTheirList) {
  pack::PackResult result = Build(Description(), output / "server", output / "shipped");
  ASSERT_TRUE(result.ok) << result.error;
  const kessa::Manifest& m = result.manifest;
  std::map<std::string, std::string> shipped = Tree(output / "shipped");
  // Inside the shipped folder the files sit below a folder named after the package, unlike the
  // flat server layout.
  const std::string root = "kessu/DefaultPackage/";
  std::set<std::string> names;
  for (const auto& [name, bytes] : shipped) names.insert(name);
  // common and the signed module with its signature ship; lobby and the symbols do not.
  std::vector<std::string> listed{m.bundles[0].sha256, m.bundles[2].sha256, m.bundles[3].sha256};
  std::set<std::string> expected{root + "BuiltinFileList.json",
                                 root + "PackageManifest_DefaultPackage.version",
                                 root + "PackageManifest_DefaultPackage_1.0.3.json",
                                 root + "PackageManifest_DefaultPackage_1.0.3.hash"};
  for (const auto& name : listed) expected.insert(root + name);
  EXPECT_EQ(names, expected);
  // The list is expected in sorted order, not in manifest order. The set built above doesn't
  // depend on the order, so sorting here is early enough.
  std::sort(listed.begin(), listed.end());
  std::string error;
  auto list = ManifestFiles::ParseBuiltinList(shipped[root + "BuiltinFileList.json"],
                                              "DefaultPackage", &error);
  ASSERT_TRUE(list) << error;
  EXPECT_EQ(*list, listed);
  std::map<std::string, std::string> served = Tree(output / "server");
  for (const auto& name : listed) EXPECT_EQ(shipped[root + name], served[name]);
  // The shipped manifest is the full one, identical to the served one. It therefore still names
  // lobby and the symbols, whose files are not in the shipped folder.
  EXPECT_EQ(shipped[root + "PackageManifest_DefaultPackage_1.0.3.json"],
            served["PackageManifest_DefaultPackage_1.0.3.json"]);
}

TEST_F(PackageBuilderTest, SameInputGivesTheSameBytes) {
  // Signatures don't spoil the comparison: Ed25519 is deterministic, so the same key and message
  // give the same signature bytes.
  ASSERT_TRUE(Build(Description(), output / "one", output / "ship-one").ok);
  ASSERT_TRUE(Build(Description(), output / "two", output / "ship-two").ok);
  EXPECT_EQ(Tree(output / "one"), Tree(output / "two"));
  EXPECT_EQ(Tree(output / "ship-one"), Tree(output / "ship-two"));
  // Without this, two empty trees would pass the comparisons above.
  EXPECT_FALSE(Tree(output / "one").empty());
  // Building again over an existing version changes nothing.
  ASSERT_TRUE(Build(Description(), output / "one", {}).ok);
  // Folder "two" was not touched by the third build, so it stands for what "one" held before.
  EXPECT_EQ(Tree(output / "one"), Tree(output / "two"));
}

TEST_F(PackageBuilderTest, AssetOrderInsideABundleDoesNotChangeItsFile) {
  Json reordered = Description();
  // Swaps the template with the binary asset and leaves the scene between them in place.
  std::swap(reordered["bundles"][1]["assets"][0], reordered["bundles"][1]["assets"][2]);
  auto first = Build(Description(), output / "one", {});
  auto second = Build(reordered, output / "two", {});
  ASSERT_TRUE(first.ok && second.ok);
  // Only the bundle's file is compared, because the manifest lists assets in description order and
  // so may differ.
  EXPECT_EQ(first.manifest.bundles[1].sha256, second.manifest.bundles[1].sha256);
}

TEST_F(PackageBuilderTest, ChangedContentGivesANewFileName) {
  auto first = Build(Description(), output / "server", {});
  // Changes a source of lobby only, so the hash of common has to stay the same between the two
  // builds.
  content.Write("ui/lobby.json", R"({"name":"Lobby","children":[{}]})");
  Json next = Description();
  // The new version is required: changed content under 1.0.3 would be refused in this folder.
  next["version"] = "1.0.4";
  auto second = Build(next, output / "server", {});
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_NE(first.manifest.bundles[1].sha256, second.manifest.bundles[1].sha256);
  EXPECT_EQ(first.manifest.bundles[0].sha256, second.manifest.bundles[0].sha256);
  // Publishing 1.0.4 leaves the files of 1.0.3 in place, so a reader still on the old manifest
  // finds its bundles.
  EXPECT_TRUE(fs::exists(output / "server" / first.manifest.bundles[1].sha256));
  EXPECT_TRUE(fs::exists(output / "server" / second.manifest.bundles[1].sha256));
}

// A version once written never changes unless forced: other content under the same version is
// refused before anything is written, in the served and in the shipped folder alike.
TEST_F(PackageBuilderTest, VersionAlreadyPublishedWithOtherContentIsRefusedUnlessForced) {
  ASSERT_TRUE(Build(Description(), output / "server", output / "app").ok);
  const auto servedBefore = Tree(output / "server");
  const auto shippedBefore = Tree(output / "app");
  // This text belongs to common, which is shipped, so the new content conflicts with both the
  // served and the shipped copy.
  content.Write("text/aot.txt", "sound;ui;fx;video");
  // The first pair meets the old version in the server folder. The second has a new server folder
  // and meets it only in the shipped one.
  const std::pair<fs::path, fs::path> folders[] = {{output / "server", {}},
                                                  {output / "fresh", output / "app"}};
  for (const auto& [out, shipped] : folders) {
    pack::PackResult refused = Build(Description(), out, shipped);
    EXPECT_FALSE(refused.ok) << out;
    EXPECT_NE(refused.error.find("DefaultPackage 1.0.3 is already published in "),
              std::string::npos)
        << refused.error;
    EXPECT_TRUE(refused.written.empty()) << out;
  }
  EXPECT_EQ(Tree(output / "server"), servedBefore);
  EXPECT_EQ(Tree(output / "app"), shippedBefore);
  // Not even the output folder may exist, which shows that the shipped folder is checked before
  // the first write to the server folder.
  EXPECT_FALSE(fs::exists(output / "fresh"));

  // The last field forces the rewrite; it is the one difference from the options that Build() of
  // the fixture passes.
  pack::PackOptions force{content.path(), output / "server", {}, keys.privateKeyPem, true};
  pack::PackResult rewritten = pack::PackageBuilder::Build(Description().dump(), force);
  ASSERT_TRUE(rewritten.ok) << rewritten.error;
  EXPECT_EQ(engine::files::ReadText(output / "server/PackageManifest_DefaultPackage_1.0.3.json"),
            rewritten.manifest.ToJson());
  EXPECT_NE(Tree(output / "server"), servedBefore);
}

TEST_F(PackageBuilderTest, PackageThatKeepsExtensionsNamesFilesWithThem) {
  Json description = Description();
  description["keepExtension"] = true;
  // Gives an extension to the symbols only. The module keeps the default "rawfile", and the
  // signature gets "sig" without the description saying so.
  description["rawFiles"][1]["extension"] = "pdb";
  auto result = Build(description, output / "server", {});
  ASSERT_TRUE(result.ok) << result.error;
  const auto& b = result.manifest.bundles;
  EXPECT_TRUE(result.manifest.keepExtension);
  // The file name is the hash, a dot and the extension, so the names depend on keepExtension while
  // the hashes remain the digests of the content.
  for (const auto& name : {b[0].sha256 + ".bundle", b[1].sha256 + ".bundle",
                           b[2].sha256 + ".rawfile", b[3].sha256 + ".sig", b[4].sha256 + ".pdb"})
    EXPECT_TRUE(fs::exists(output / "server" / name)) << name;
}

TEST_F(PackageBuilderTest, BuildFromFileReadsSourcesBesideTheDescription) {
  // The description is written into the content folder, and the options below name no content
  // folder. The build can succeed only if sources are looked up beside the description.
  const fs::path description = content.Write("package.json", Description().dump());
  pack::PackOptions options;
  options.outputFolder = output / "server";
  options.signingKeyPem = keys.privateKeyPem;
  auto result = pack::PackageBuilder::BuildFromFile(description, options);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.manifest.bundles.size(), 5u);
  auto missing = pack::PackageBuilder::BuildFromFile(content / "none.json", options);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "cannot read the description " + (content / "none.json").string());
}

// One change to a good description and the refusal it must cause.
struct BrokenCase {
  // Becomes the test's name, so it must stay unique after every character other than a letter or
  // digit has turned into an underscore.
  const char* what;
  const char* pointer;  // JSON pointer into the description
  Json value;
  // Compared as a whole, so a reworded message in the builder needs the same change here.
  std::string error;
};

// Inherits the sources, keys and Build() of the fixture and adds the parameter. Being a class of
// its own, it leaves the plain TEST_F tests without one.
class BrokenDescriptionTest : public PackageBuilderTest,
                              public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenDescriptionTest, IsRefusedAndNothingIsWritten) {
  const BrokenCase& c = GetParam();
  Json description = Description();
  // On a non-const value this also creates a missing member. Cases such as "compress" or the
  // extension of bundle 0 add a key, while the others replace a value.
  description[Json::json_pointer(c.pointer)] = c.value;
  auto result = Build(description, output / "server", output / "shipped");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, c.error);
  EXPECT_TRUE(result.written.empty());
  // Looks from the top of the output folder, so it covers the server and the shipped folder
  // together.
  EXPECT_TRUE(Tree(output.path()).empty());
}

// The shared end of the messages for package, location and extension, which follow the same
// character rule.
const std::string kBadChar = "holds a character other than letters, digits, \".\", \"_\", \"-\"";

// The start of a message shows which step refused: "description:" for the text itself, "manifest
// would be refused:" for the manifest's own rules, and a bare position for reading a source. Names
// share one space across bundles, raw files and generated signatures, so "Assembly-Logic_sig"
// clashes with the signature of raw file 0. In the last case 125 letters grow to 129 with "_sig",
// and the message quotes only the first 64.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenDescriptionTest,
    ::testing::Values(
        BrokenCase{"bad package", "/package", "Default/Package",
                   "description: description.package \"Default/Package\" " + kBadChar},
        BrokenCase{"bad version", "/version", "..",
                   "description: description.version \"..\" "
                   "holds \"..\""},
        BrokenCase{"source above the content", "/bundles/0/assets/0/source", "../secret.json",
                   "description: bundles[0].assets[0].source \"../secret.json\" has a piece that "
                   "holds \"..\""},
        BrokenCase{"absolute source", "/rawFiles/0/source", "/etc/passwd",
                   "description: rawFiles[0].source \"/etc/passwd\" is not a relative path"},
        BrokenCase{"empty piece in source", "/rawFiles/0/source", "logic//x",
                   "description: rawFiles[0].source \"logic//x\" has a piece that is empty"},
        BrokenCase{"unknown kind", "/bundles/0/assets/1/kind", "movie",
                   "description: bundles[0].assets[1].kind \"movie\" is not text, template, "
                   "scene or binary"},
        BrokenCase{"location with separator", "/bundles/0/assets/1/location", "a/b",
                   "description: bundles[0].assets[1].location \"a/b\" " + kBadChar},
        BrokenCase{"repeated location", "/bundles/1/assets/0/location", "AOT_txt",
                   "description: bundles[1].assets[0].location \"AOT_txt\" is used twice"},
        BrokenCase{"raw file named like a bundle", "/rawFiles/1/location", "lobby",
                   "description: rawFiles[1].location \"lobby\" is used twice"},
        BrokenCase{"signature named like a file", "/rawFiles/1/location", "Assembly-Logic_sig",
                   "description: rawFiles[1].location \"Assembly-Logic_sig\" is used twice"},
        BrokenCase{"unknown dependency", "/bundles/1/dependencies/0", "nothing",
                   "description: bundles[1].dependencies[0] \"nothing\" names no bundle of the "
                   "description"},
        BrokenCase{"dependency on a raw file", "/bundles/1/dependencies/0", "Assembly-Logic",
                   "description: bundles[1].dependencies[0] \"Assembly-Logic\" names no bundle "
                   "of the description"},
        BrokenCase{"self dependency", "/bundles/0/dependencies", Json::array({"common"}),
                   "manifest would be refused: bundles[0].dependencies[0] refers to the bundle "
                   "itself"},
        BrokenCase{"bad extension", "/bundles/0/extension", "x/y",
                   "description: bundles[0].extension \"x/y\" " + kBadChar},
        BrokenCase{"bad tag", "/bundles/0/tags/0", "",
                   "description: bundles[0].tags[0] \"\" is empty"},
        BrokenCase{"unknown key", "/bundles/0/compress", true,
                   "description: bundles[0] has the unknown key \"compress\""},
        BrokenCase{"missing source file", "/bundles/1/assets/2/source", "data/none.bin",
                   "bundles[1].assets[2]: cannot read data/none.bin of the content folder"},
        BrokenCase{"template that is not JSON", "/bundles/1/assets/2/kind", "template",
                   "bundles[1].assets[2]: data/blob.bin is not valid JSON"},
        BrokenCase{"signature too long", "/rawFiles/0/location", std::string(125, 'L'),
                   "description: rawFiles[0].location \"" + std::string(64, 'L') +
                       "...\" is too long to be signed"}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest takes only letters, digits and underscores in these names: "bad package"
      // becomes "bad_package". The cast is needed because isalnum is undefined for negative char
      // values.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(PackageBuilderTest, SigningNeedsAGoodKey) {
  pack::PackOptions options{content.path(), output / "server", {}, ""};
  auto noKey = pack::PackageBuilder::Build(Description().dump(), options);
  EXPECT_FALSE(noKey.ok);
  EXPECT_EQ(noKey.error, "rawFiles[0] is marked to be signed, but no signing key was given");
  // A well-formed PEM text, but the public half, so this reaches the signing step and fails there.
  options.signingKeyPem = keys.publicKeyPem;
  auto wrongKey = pack::PackageBuilder::Build(Description().dump(), options);
  EXPECT_FALSE(wrongKey.ok);
  EXPECT_EQ(wrongKey.error, "rawFiles[0]: signing failed: private key is not a readable PEM key");
  // Neither attempt left a file, so signing has to come before the first write.
  EXPECT_TRUE(Tree(output.path()).empty());
}

TEST_F(PackageBuilderTest, DescriptionThatIsNoJsonIsRefused) {
  pack::PackOptions options{content.path(), output / "server", {}, ""};
  auto result = pack::PackageBuilder::Build("{\"package\":", options);
  EXPECT_FALSE(result.ok);
  // The first "description" is the prefix of the step, the second the name of the root value, as
  // in "description.package".
  EXPECT_EQ(result.error, "description: description is not valid JSON");
}

}  // namespace
