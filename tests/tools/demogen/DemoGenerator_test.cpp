// The demo generator: the full-size content reads back as a client reads it, the code package
// carries the module, its symbols, the assembly list with its metadata images and a signature of
// the demo key, the default package's texts, templates and login scene are sound, the shipped
// folder, the same bytes from the same input, the sources it leaves that rebuild each package to
// the same bytes, and refused inputs that leave the output alone.
#include "tools/demogen/DemoGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "DemoContent.h"
#include "engine/bundle/BundleFile.h"
#include "engine/hotupdate/ModuleLoader.h"
#include "engine/core/Template.h"
#include "engine/hotupdate/MetadataImage.h"
#include "engine/io/Ed25519.h"
#include "engine/kessa/ManifestDigest.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"
#include "tools/pack/PackageBuilder.h"

namespace {

using demogen_test::Generate;
using demogen_test::ReadServed;
using demogen_test::ServedPackage;
using demogen_test::Tree;
using demogen_test::VersionFolder;
using kessa::ManifestDigest;
using kessa::ManifestFiles;
using testing_support::TempDir;
namespace fs = std::filesystem;

// A hundredth of the full scale. The tests that use it look at names, formats and bytes; the
// weight of the content is checked at 1.0.
constexpr double kSmall = 0.01;

// Cuts the text at each separator with std::getline, so an end separator adds no empty piece:
// "a;b;" gives "a" and "b", and an empty text gives no piece. An empty piece in the middle stays,
// and so does a '\r' before a '\n'.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::stringstream stream(text);
  std::string piece;
  while (std::getline(stream, piece, separator)) pieces.push_back(piece);
  return pieces;
}

// Reads one package back from the version folder. A failure is recorded without ending the test,
// because a function that returns a value can't use ASSERT; the caller then gets an empty
// ServedPackage and must expect its own checks to fail as well.
ServedPackage Served(const fs::path& out, const std::string& package) {
  std::string error;
  auto served = ReadServed(VersionFolder(out), package, &error);
  EXPECT_TRUE(served) << package << ": " << error;
  return served.value_or(ServedPackage{});
}

bool IsTagged(const kessa::ManifestBundle& bundle) { return !bundle.tags.empty(); }

TEST(DemoGeneratorTest, FullContentReadsBackForEveryPackageAndHoldsAHundredMegabytes) {
  TempDir out;
  demogen::DemoResult result = Generate(out.path(), 1.0);
  ASSERT_TRUE(result.ok) << result.error;

  // Collected from the manifests alone and compared with the real folder at the end, so a file
  // that no manifest accounts for shows up as well as one that is absent.
  std::set<std::string> expectedFiles;
  uint64_t total = 0, bulk = 0, code = 0;
  size_t files = 0;
  for (const std::string& package : demogen::DemoGenerator::Packages()) {
    ServedPackage served = Served(out.path(), package);
    // Stops here when Served had to return an empty package, before the file names below are built
    // from its version.
    ASSERT_EQ(served.manifest.package, package);
    // The hash is taken over the manifest text exactly as it was read, not over a manifest written
    // out again, which could differ in layout.
    EXPECT_EQ(served.hashText, ManifestFiles::HashText(served.manifestJson));
    expectedFiles.insert(*ManifestFiles::VersionFileName(package));
    expectedFiles.insert(*ManifestFiles::ManifestFileName(package, served.manifest.version));
    expectedFiles.insert(*ManifestFiles::HashFileName(package, served.manifest.version));
    for (const kessa::ManifestBundle& bundle : served.manifest.bundles) {
      const fs::path file = served.FileOf(bundle);
      expectedFiles.insert(file.filename().string());
      // The manifest's size and digest are compared with the file on disk, since both describe
      // what a client will receive.
      EXPECT_EQ(engine::files::FileSize(file), bundle.size) << package << " " << bundle.name;
      EXPECT_EQ(ManifestDigest::FileSha256Hex(file), bundle.sha256)
          << package << " " << bundle.name;
      total += bundle.size;
      ++files;
      if (package == "CSharpPackage") code += bundle.size;
      // One condition joined by "or", so a bundle counts once even if it is tagged and also in one
      // of these packages; otherwise the share checked below could come out too high.
      if (package == "SoundPackage" || package == "VideoPackage" || IsTagged(bundle))
        bulk += bundle.size;
    }
  }
  EXPECT_EQ(total, result.totalBytes);
  // The result counts bundle files only. The three manifest files of each package are in
  // expectedFiles but add nothing to fileCount or totalBytes.
  EXPECT_EQ(files, result.fileCount);
  EXPECT_GE(total, 100'000'000u);
  EXPECT_GE(files, 200u);
  // Whole-number arithmetic: a total of 100,000,000 bytes asks for at least 80,000,000 in sound,
  // video and tagged bundles.
  EXPECT_GE(bulk, total * 8 / 10);  // the weight sits in what the login downloader fetches
  EXPECT_LT(code, 1'000'000u);

  // The package folder holds the packages' files and nothing else (no scratch files); the sources
  // stay beside it.
  std::set<std::string> listed;
  for (const auto& entry : fs::directory_iterator(VersionFolder(out.path())))
    listed.insert(entry.path().filename().string());
  // Equality of the sets works both ways: a file left over fails the test just as a lost one does.
  EXPECT_EQ(listed, expectedFiles);
  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(out.path()))
    top.insert(entry.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{"server", "shipped", "sources"}));
}

TEST(DemoGeneratorTest, ProbeFileAndNetworkCheckVersionFileSitWhereTheClientAsks) {
  TempDir out;
  demogen::DemoResult result = Generate(out.path(), kSmall);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.versionFolder, VersionFolder(out.path()));
  EXPECT_EQ(engine::files::ReadText(out / "server/CheckNetConnection.txt"), "");
  ServedPackage defaults = Served(out.path(), "DefaultPackage");
  // The 1.0.0 in the path belongs to the folder and is not the package's version, which is what
  // the file holds. The comparison is exact, so even a line break after the version would fail.
  EXPECT_EQ(
      engine::files::ReadText(out / "server/debug/1.0.0/PackageManifest_DefaultPackage.version"),
      defaults.manifest.version);
}

// Generates the demo anew for each test, with a symbols file, and hands the test the code package
// as read back. A failed ASSERT in SetUp keeps the test body from running on an empty package.
class CodePackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Plain text serves as symbols here: the tests ask only that the bytes arrive in the package
    // unchanged.
    symbols = temp.Write("Assembly-Logic.debug", "debug symbols of the logic module");
    demogen::DemoResult result = Generate(out.path(), kSmall, symbols);
    ASSERT_TRUE(result.ok) << result.error;
    code = Served(out.path(), "CSharpPackage");
  }

  TempDir temp;
  TempDir out;
  fs::path symbols;
  ServedPackage code;
};

TEST_F(CodePackageTest, HoldsTheModuleItsSymbolsAndTheListAsRawFiles) {
  std::set<std::string> locations;
  for (const kessa::ManifestAsset& asset : code.manifest.assets) {
    EXPECT_EQ(asset.type, kessa::AssetType::Raw) << asset.location;
    locations.insert(asset.location);
  }
  // The whole set is compared, so an additional asset fails too. The two assemblies appear without
  // the ".dll" that their lines in the list carry.
  EXPECT_EQ(locations,
            (std::set<std::string>{"Assembly-Logic", "Assembly-Logic_sig", "Assembly-Logic_pdb",
                                   "PatchedAOTAssemblyList", "mscorlib", "System.Core"}));
  EXPECT_EQ(code.Raw("Assembly-Logic"), engine::files::ReadText(demogen_test::FixtureModule()));
  EXPECT_EQ(code.Raw("Assembly-Logic_pdb"), "debug symbols of the logic module");
  // Each line ends in "\r\n", the last one included; the next test relies on that when it cuts the
  // lines.
  EXPECT_EQ(code.Raw("PatchedAOTAssemblyList"), "mscorlib.dll\r\nSystem.Core.dll\r\n");
}

TEST_F(CodePackageTest, EveryListedAssemblyHasItsMetadataImage) {
  // Splitting at '\n' leaves the '\r' on each piece, so the first line arrives as
  // "mscorlib.dll\r".
  for (std::string line : Split(code.Raw("PatchedAOTAssemblyList"), '\n')) {
    // Must stop the test on failure: the next line takes 5 characters off, and a shorter line
    // would make that subtraction wrap around.
    ASSERT_TRUE(line.ends_with(".dll\r")) << line;
    // Removes the 5 characters of ".dll\r": "System.Core.dll\r" has 16, which leaves the 11 of
    // "System.Core", the asset's location.
    const std::string name = line.substr(0, line.size() - 5);
    auto bytes = engine::files::ReadBytes(code.FileOfAsset(name));
    ASSERT_TRUE(bytes) << name;
    engine::hotupdate::MetadataImage image;
    EXPECT_EQ(engine::hotupdate::MetadataImage::Decode(*bytes, image),
              engine::hotupdate::MetadataResult::Ok)
        << name;
    // The name stored inside the image has to match the location it was found under, so two images
    // swapped by mistake are noticed.
    EXPECT_EQ(image.AssemblyName(), name);
    EXPECT_FALSE(image.Payload().empty());
  }
}

TEST_F(CodePackageTest, ModuleSignatureVerifiesAgainstTheDemoKeyAndTheBuiltinKey) {
  auto module = engine::files::ReadBytes(code.FileOfAsset("Assembly-Logic"));
  auto signature = engine::files::ReadBytes(code.FileOfAsset("Assembly-Logic_sig"));
  ASSERT_TRUE(module && signature);
  // One signature is checked against both copies of the public key, so replacing the key in only
  // one of these places fails here.
  for (const char* key : {"keys/demo-public-key.pem", "resources/logic_public_key.txt"}) {
    auto publicKey = engine::files::ReadText(demogen_test::DemoFolder() / key);
    ASSERT_TRUE(publicKey) << key;
    std::string error;
    // The check also takes a version, and it is the manifest's own: the module must be signed for
    // the version the package is published as.
    EXPECT_TRUE(engine::hotupdate::ModuleLoader::CheckSignature(*module, *signature, *publicKey,
                                                                code.manifest.version, &error))
        << key << error;
  }
}

TEST(DemoGeneratorTest, WithoutSymbolsTheCodePackageHasNoSymbolFile) {
  TempDir out;
  demogen::DemoResult result = Generate(out.path(), kSmall);
  ASSERT_TRUE(result.ok) << result.error;
  ServedPackage code = Served(out.path(), "CSharpPackage");
  // Shows that the package itself was read, so the absence checked next can't come from an empty
  // manifest.
  EXPECT_TRUE(code.manifest.FindAsset("Assembly-Logic"));
  EXPECT_FALSE(code.manifest.FindAsset("Assembly-Logic_pdb"));
}

class DefaultPackageTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    demogen::DemoResult result = Generate(out.path(), kSmall);
    ASSERT_TRUE(result.ok) << result.error;
    defaults = Served(out.path(), "DefaultPackage");
  }

  // Opens the bundle that holds the asset and loads the asset by its location. Failures are
  // recorded with the location and give an empty string, so a caller that parses the text as JSON
  // gets a parse exception on top of the recorded failure.
  std::string Load(const std::string& location, engine::BundleAssetKind kind) {
    std::string error;
    auto bundle = engine::BundleFile::Open(defaults.FileOfAsset(location), &error);
    EXPECT_TRUE(bundle) << location << ": " << error;
    if (!bundle) return {};
    auto bytes = bundle->Load(location, kind, &error);
    EXPECT_TRUE(bytes) << location << ": " << error;
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }

  // Texts of all log lines above or below Info in kind, in order. Tests compare the list with an
  // empty one, so a failure prints the messages themselves.
  std::vector<std::string> Problems() const {
    std::vector<std::string> problems;
    for (const auto& line : log.lines())
      if (line.level != engine::LogLevel::Info) problems.push_back(line.text);
    return problems;
  }

  TempDir out;
  ServedPackage defaults;
};

TEST_F(DefaultPackageTest, DownloadTagsNameTheSoundPackageOrTaggedBundles) {
  const std::string text = Load("AOT_txt", engine::BundleAssetKind::Text);
  std::vector<std::string> tags = Split(text, ';');
  EXPECT_EQ(tags, (std::vector<std::string>{"sound", "ui", "fx"}));
  // "sound" stands for a package of its own and has no bundles here; the other two must each
  // select at least ten bundles of this package.
  for (const std::string& tag : tags) {
    if (tag == "sound") continue;
    EXPECT_GE(defaults.manifest.BundlesWithTags({tag}).size(), 10u) << tag;
  }
  // At least one fish bundle carries no tag, so fetching the tags above doesn't already bring in
  // the whole package.
  EXPECT_TRUE(std::any_of(
      defaults.manifest.bundles.begin(), defaults.manifest.bundles.end(),
      [](const auto& b) { return !b.raw && b.tags.empty() && b.name.starts_with("fish_"); }));
}

TEST_F(DefaultPackageTest, PreloadListNamesADozenAssetsOfThePackage) {
  const std::string text = Load("LoginSyncLoad_txt", engine::BundleAssetKind::Text);
  size_t keys = 0, timed = 0;
  // A line is either "key" or "key|seconds".
  for (const std::string& line : Split(text, '\n')) {
    if (line.empty()) continue;
    const size_t bar = line.find('|');
    // Without a bar, find gives npos and substr takes the whole line, so both forms yield the key
    // here.
    const std::string key = line.substr(0, bar);
    EXPECT_TRUE(defaults.manifest.FindAsset(key)) << key;
    ++keys;
    if (bar == std::string::npos) continue;
    char* end = nullptr;
    const std::string seconds = line.substr(bar + 1);
    const double value = std::strtod(seconds.c_str(), &end);
    // The number must use up the text after the bar: "0.5" passes, while "0.5s" leaves end at the
    // 's' and fails. NaN fails the comparison with zero.
    EXPECT_TRUE(*end == '\0' && value >= 0) << line;
    ++timed;
  }
  EXPECT_EQ(keys, 12u);
  // Some lines must carry a time and some must not, so that both forms of the line occur in the
  // demo.
  EXPECT_GT(timed, 0u);
  EXPECT_LT(timed, keys);
}

TEST_F(DefaultPackageTest, HelloIsOneLineForTheLogicModuleToLog) {
  const std::string hello = Load("hello_txt", engine::BundleAssetKind::Text);
  EXPECT_FALSE(hello.empty());
  EXPECT_EQ(hello.find_first_of("\r\n"), std::string::npos);
}

TEST_F(DefaultPackageTest, StartTemplatesBuildWithEngineComponentsOnly) {
  for (const char* location : {"GameStart_Lobby_prefab", "GameStart_Fish_prefab"}) {
    ASSERT_EQ(defaults.manifest.FindAsset(location)->type, kessa::AssetType::Template);
    auto tree = nlohmann::json::parse(Load(location, engine::BundleAssetKind::Template));
    engine::Ref<engine::SceneObject> root = engine::BuildObjectTree(tree, nullptr);
    ASSERT_TRUE(root) << location;
    EXPECT_GT(root->childCount(), 0u) << location;
  }
  // The builds must also be quiet: a warning or error logged on the way fails the test even when a
  // root object came back.
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

TEST_F(DefaultPackageTest, LoginSceneIsASceneOfItsBundleAndItsObjectsBuild) {
  ASSERT_EQ(defaults.manifest.FindAsset("Tamrix_NewLogin")->type, kessa::AssetType::Scene);
  auto bundle = engine::BundleFile::Open(defaults.FileOfAsset("Tamrix_NewLogin"));
  ASSERT_TRUE(bundle);
  // The scene must be listed under the same name as the asset's location, and it must be the
  // bundle's only scene.
  EXPECT_EQ(bundle->SceneNames(), std::vector<std::string>{"Tamrix_NewLogin"});
  auto scene = nlohmann::json::parse(Load("Tamrix_NewLogin", engine::BundleAssetKind::Scene));
  ASSERT_FALSE(scene.at("objects").empty());
  // Each entry is the root of its own object tree and is built separately.
  for (const auto& object : scene.at("objects"))
    EXPECT_TRUE(engine::BuildObjectTree(object, nullptr));
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

// The launcher reads these two texts before the logic module runs, when nothing of a new version
// of the default package is downloaded yet: their bundle holds nothing else, so an update that
// changes another asset leaves the shipped copy of it valid.
TEST(DemoGeneratorTest, TheLaunchersStartTextsShareTheirBundleWithNoOtherAsset) {
  TempDir out;
  ASSERT_TRUE(Generate(out.path(), kSmall).ok);
  // The manifest is copied out of the temporary package, because start below points into it and
  // must stay valid to the end of the test.
  const kessa::Manifest manifest = Served(out.path(), "DefaultPackage").manifest;
  const kessa::ManifestAsset* start = manifest.FindAsset("AOT_txt");
  ASSERT_TRUE(start);
  std::set<std::string> together;
  for (const kessa::ManifestAsset& asset : manifest.assets)
    if (asset.bundle == start->bundle) together.insert(asset.location);
  // The set includes AOT_txt itself, as the loop doesn't leave out the asset it started from.
  EXPECT_EQ(together, (std::set<std::string>{"AOT_txt", "LoginSyncLoad_txt"}));
}

TEST(DemoGeneratorTest, ShippedFolderHoldsTheSmallStartBundlesOfTheDefaultPackage) {
  TempDir out;
  demogen::DemoResult result = Generate(out.path(), kSmall);
  ASSERT_TRUE(result.ok) << result.error;
  ServedPackage served = Served(out.path(), "DefaultPackage");
  const fs::path kessu = out / "shipped/kessu";
  std::set<std::string> packages;
  for (const auto& entry : fs::directory_iterator(kessu)) packages.insert(entry.path().filename());
  // A package that ships nothing must have no folder here at all, not even an empty one.
  EXPECT_EQ(packages, std::set<std::string>{"DefaultPackage"});

  std::string error;
  const fs::path folder = kessu / "DefaultPackage";
  auto listText = engine::files::ReadText(folder / ManifestFiles::kBuiltinListName);
  ASSERT_TRUE(listText);
  auto list = ManifestFiles::ParseBuiltinList(*listText, "DefaultPackage", &error);
  ASSERT_TRUE(list) << error;
  std::set<std::string> shipped(list->begin(), list->end());
  // The list names bundle files, not assets, so each location is first turned into the file name
  // of its bundle.
  for (const char* location : {"AOT_txt", "LoginSyncLoad_txt", "GameStart_Lobby_prefab"})
    EXPECT_TRUE(shipped.count(served.FileOfAsset(location).filename())) << location;
  // The counterpart of the loop above: an atlas stays on the server, so the list is a choice and
  // not the whole package.
  EXPECT_FALSE(shipped.count(served.FileOfAsset("ui_atlas_000_png").filename()));
  for (const std::string& name : shipped) {
    EXPECT_EQ(engine::files::ReadText(folder / name),
              engine::files::ReadText(served.folder / name));
    // Each shipped bundle stays below 64 KiB, that is 65,536 bytes, which keeps large content from
    // slipping into the application.
    EXPECT_LT(*engine::files::FileSize(folder / name), 64u * 1024) << name;
  }
  // The shipped folder reads like a served one because it has its own version, hash and manifest
  // files. Its manifest is the full one, although only part of the bundles lie beside it.
  auto shippedServed = ReadServed(folder, "DefaultPackage", &error);
  ASSERT_TRUE(shippedServed) << error;
  EXPECT_EQ(shippedServed->manifestJson, served.manifestJson);
}

TEST(DemoGeneratorTest, SameInputGivesTheSameBytesAndAnEarlierRunLeavesNothingBehind) {
  TempDir first, second;
  // The larger run goes first into the folder that the smaller one then reuses. Anything it left
  // behind would make that tree differ from the fresh one.
  const demogen::DemoResult bigger = Generate(first.path(), 4 * kSmall);
  ASSERT_TRUE(bigger.ok) << bigger.error;
  const demogen::DemoResult again = Generate(first.path(), kSmall);
  ASSERT_TRUE(again.ok) << again.error;
  // A second folder, so output that depended on the folder's path would differ as well.
  const demogen::DemoResult fresh = Generate(second.path(), kSmall);
  ASSERT_TRUE(fresh.ok) << fresh.error;
  // The scale reaches the generated bytes: four times the scale, about four times the payload.
  EXPECT_GT(bigger.totalBytes, 3 * fresh.totalBytes);
  EXPECT_EQ(again.fileCount, fresh.fileCount);
  const auto firstTree = Tree(first.path());
  const auto secondTree = Tree(second.path());
  ASSERT_EQ(firstTree.size(), secondTree.size());
  // Compared as a plain condition, so a mismatch doesn't print the contents of both trees.
  EXPECT_TRUE(firstTree == secondTree);
}

// What a team does with one package: build it again from "<out>/sources/<Package>/" alone. Every
// package comes out as the generator served and shipped it, byte for byte, and its description
// lists every bundle and raw file of its manifest.
TEST(DemoGeneratorTest, EachPackageRebuildsFromItsSourcesToTheSameBytes) {
  TempDir out, again;
  const demogen::DemoResult result = Generate(out.path(), kSmall);
  ASSERT_TRUE(result.ok) << result.error;
  // The same private key gives the same signature bytes, since Ed25519 signatures are
  // deterministic; with another key the rebuilt signature file would differ.
  const auto key = engine::files::ReadText(demogen_test::DemoFolder() / "keys/demo-private-key.pem");
  ASSERT_TRUE(key);
  const auto served = Tree(VersionFolder(out.path()));
  const auto shipped = Tree(out / "shipped");
  for (size_t i = 0; i < result.manifests.size(); ++i) {
    const std::string& package = result.manifests[i].package;
    const fs::path description = out / "sources" / package / "description.json";
    pack::PackOptions options;
    // Each package gets its own folder here, while the generator puts all of them into one. The
    // rebuilt files are therefore looked up by name in the joint tree.
    options.outputFolder = again / package / "server";
    // Only a package with shipped files has a shipped folder.
    if (fs::exists(out / "shipped/kessu" / package))
      options.shippedFolder = again / package / "shipped";
    options.signingKeyPem = *key;
    pack::PackResult rebuilt = pack::PackageBuilder::BuildFromFile(description, options);
    ASSERT_TRUE(rebuilt.ok) << package << ": " << rebuilt.error;
    EXPECT_EQ(rebuilt.manifest, result.manifests[i]) << package;
    // Keeps a nearly empty description from passing, as the file comparisons below would then have
    // little to compare.
    EXPECT_GT(rebuilt.manifest.bundles.size(), 2u) << package;
    for (const auto& [name, bytes] : Tree(again / package / "server")) {
      auto it = served.find(name);
      // Must end the test on failure, because the next line reads through the iterator.
      ASSERT_NE(it, served.end()) << package << ": " << name;
      EXPECT_TRUE(it->second == bytes) << package << ": " << name;
    }
    for (const auto& [name, bytes] : Tree(again / package / "shipped")) {
      auto it = shipped.find(name);
      ASSERT_NE(it, shipped.end()) << package << ": " << name;
      EXPECT_TRUE(it->second == bytes) << package << ": " << name;
    }
  }
}

TEST(DemoGeneratorTest, RefusedInputsLeaveTheOutputFolderAsItWas) {
  TempDir temp, out;
  // Placed in "server", which a successful run replaces, so its survival shows that a refused run
  // stopped before touching the output.
  const fs::path kept = out.Write("server/kept.txt", "from before");
  const fs::path text = temp.Write("not-a-module.so", "plain text, not a shared object");
  auto run = [&](const fs::path& module, double scale, const fs::path& symbols) {
    demogen::DemoOptions options{out.path(), module, symbols, demogen_test::DemoFolder(), scale};
    return demogen::DemoGenerator::Generate(options);
  };
  const fs::path module = demogen_test::FixtureModule();
  // The runs happen while this array is filled, one after another on the same output folder, so
  // the single look at the kept file afterwards covers them all. NaN has its own row because every
  // ordered comparison with it is false, so a plain range test can easily let it through.
  struct Case {
    demogen::DemoResult result;
    std::string error;
  } cases[] = {
      {run(text, 1, {}), "is not a loadable shared object"},
      {run(temp / "missing.so", 1, {}), "cannot read the logic module"},
      {run(module, 1, temp / "missing.pdb"), "cannot read the symbols"},
      {run(module, 0, {}), "scale"},
      {run(module, -1, {}), "scale"},
      {run(module, std::nan(""), {}), "scale"},
      {run(module, 21, {}), "scale"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result.ok) << c.error;
    EXPECT_NE(c.result.error.find(c.error), std::string::npos) << c.result.error;
    // A refused run must not hand back manifests for packages it didn't write.
    EXPECT_TRUE(c.result.manifests.empty());
  }
  EXPECT_EQ(engine::files::ReadText(kept), "from before");

  // The module and scale are good here; the demo folder is the wrong one and has no keys, so the
  // run gets as far as reading the signing key.
  demogen::DemoOptions noDemo{out.path(), module, {}, temp.path(), kSmall};
  demogen::DemoResult result = demogen::DemoGenerator::Generate(noDemo);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot read the signing key"), std::string::npos) << result.error;
  EXPECT_EQ(engine::files::ReadText(kept), "from before");
}

TEST(DemoGeneratorTest, ARunReplacesServerShippedAndSourcesButNothingElseOfTheOutputFolder) {
  TempDir out;
  const fs::path other = out.Write("notes.txt", "mine");
  out.Write("server/stale.bin", "old");
  // Generation ships files of the default package only, so this whole folder has to go and not
  // just the stale file in it.
  out.Write("shipped/kessu/SoundPackage/stale.bin", "old");
  out.Write("sources/DefaultPackage/text/stale.txt", "old");
  demogen::DemoResult result = Generate(out.path(), kSmall);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(engine::files::ReadText(other), "mine");
  EXPECT_FALSE(fs::exists(out / "server/stale.bin"));
  EXPECT_FALSE(fs::exists(out / "shipped/kessu/SoundPackage"));
  EXPECT_FALSE(fs::exists(out / "sources/DefaultPackage/text/stale.txt"));
  // The folder was filled again, not merely emptied.
  EXPECT_TRUE(fs::exists(out / "sources/DefaultPackage/text/hello.txt"));
}

}  // namespace
