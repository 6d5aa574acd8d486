/*
 * Generates a small fixed set of bundles and runs it through the catalog builder. WriteBundles
 * puts the plain bundle files into a staging folder, and Write completes the JSON description with
 * the channel and version, parses it and builds from that folder. Three tables must agree: the
 * index rows name the bundles, the description lists them, and its source fields name the staged
 * files. The staging folder is removed only after a successful build.
 */
#include "tools/demogen/CatalogContent.h"

#include <nlohmann/json.hpp>

#include "Scripts/Oltrave/FileSystem/BundleAssetInfo.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/io/BinaryWriter.h"
#include "engine/io/Files.h"

namespace demogen {
namespace fs = std::filesystem;
using Kind = engine::BundleAssetKind;

namespace {

// One asset of the index. The pointers refer to string constants, so rows need no ownership.
struct IndexRow {
  const char* key;
  const char* name;
  const char* ext;
  const char* bundle;
};

// Key, name in the bundle, extension, bundle (without ".assetbundle").
const IndexRow kIndex[] = {
    {CatalogContent::kTextKey, "hello_txt", "txt", "common/texts"},
    {"notice_txt", "notice_txt", "txt", "common/texts"},
    {CatalogContent::kTemplateKey, "Win_prefab", "prefab", "lobby/windows"},
    {CatalogContent::kSceneKey, "Tamrix_Lobby", "scene", "lobby/scene"},
    {"RoomBg_prefab", "RoomBg_prefab", "prefab", "fish/room"},
    {"Fish1_prefab", "Fish1_prefab", "prefab", "fish/bundles/fish/f1"},
    {"Gun_prefab", "Gun_prefab", "prefab", "equipment/gun"},
};

// The false result lets callers return it directly or chain it after a failed call with ||.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

std::vector<uint8_t> IndexBytes() {
  engine::BinaryWriter writer;
  // The count is taken from the table itself, so adding a row keeps it in step; the seven rows
  // here give 7.
  writer.WriteInt32(static_cast<int32_t>(std::size(kIndex)));
  for (const IndexRow& row : kIndex) Vantor::BundleAssetInfo{row.key, row.name, row.ext, row.bundle}.WriteBinary(writer);
  return writer.bytes();
}

// Going through the JSON library quotes and escapes the name: Win becomes {"name":"Win"}.
std::string Template(const std::string& name) { return nlohmann::json{{"name", name}}.dump(); }

// Fail runs only when WriteFile returns false, and adds the path to the writer's own reason.
bool WriteBundle(const fs::path& path, engine::BundleWriter& writer, std::string* error) {
  std::string why;
  return writer.WriteFile(path, &why) || Fail(error, "cannot write " + path.string() + ": " + why);
}

bool WriteBundles(const fs::path& staging, std::string* error) {
  engine::BundleWriter index, texts, windows, scene, room, fish, gun, lua;
  // The span views a temporary that ends with this statement, so it cannot be relied on by the
  // WriteFile calls further down.
  index.Add("bundle_assets_binary", Kind::Text, std::span<const uint8_t>(IndexBytes()));
  texts.Add("hello_txt", Kind::Text, std::string_view("hello from the catalog"));
  texts.Add("notice_txt", Kind::Text, std::string_view("catalog notice"));
  windows.Add("Win_prefab", Kind::Template, Template("Win"));
  // The scene is stored under an asset path, while its index row gives the short name
  // Tamrix_Lobby.
  scene.Add("Assets/Scenes/Tamrix_Lobby.scene", Kind::Scene,
            std::string_view(R"({"objects":[{"name":"LobbyRoot","children":[{"name":"LobbyPanel"}]}]})"));
  room.Add("RoomBg_prefab", Kind::Template, Template("RoomBg"));
  fish.Add("Fish1_prefab", Kind::Template, Template("Fish1"));
  gun.Add("Gun_prefab", Kind::Template, Template("Gun"));
  lua.Add("main_lua", Kind::Text, std::string_view("-- catalog code text"));
  // These names must match the source fields in kDescription; a name changed on one side only
  // makes Build fail to read that bundle.
  const std::pair<const char*, engine::BundleWriter*> files[] = {
      {"bundles.bin", &index}, {"texts.bin", &texts}, {"windows.bin", &windows}, {"scene.bin", &scene},
      {"room.bin", &room},     {"fish.bin", &fish},   {"gun.bin", &gun},         {"lua.bin", &lua}};
  // Stops at the first failure and leaves the files written so far in the staging folder.
  for (const auto& [name, writer] : files)
    if (!WriteBundle(staging / name, *writer, error)) return false;
  return true;
}

// Every protection kind the stream opens: the windows bundle is XOR-protected and shipped (copied
// into the cache at the catalog load), the scene sits 64 bytes into its file, the rest are plain;
// the code texts are shipped plain and open in place.
const char* kDescription = R"({
  "bundles": [
    {"fileName": "bundles.assetbundle", "source": "bundles.bin", "fileType": "Common"},
    {"fileName": "common/texts.assetbundle", "source": "texts.bin", "fileType": "Common"},
    {"fileName": "lobby/windows.assetbundle", "source": "windows.bin", "fileType": "Lobby", "protection": "xor",
     "parameter": 90, "dependencies": ["common/texts.assetbundle"], "shipped": true},
    {"fileName": "lobby/scene.assetbundle", "source": "scene.bin", "fileType": "Lobby", "protection": "offset",
     "parameter": 64, "dependencies": ["lobby/windows.assetbundle"],
     "releaseDependencies": ["lobby/windows.assetbundle"]},
    {"fileName": "fish/room.assetbundle", "source": "room.bin", "fileType": "Room"},
    {"fileName": "fish/bundles/fish/f1.assetbundle", "source": "fish.bin", "fileType": "Fish"},
    {"fileName": "equipment/gun.assetbundle", "source": "gun.bin", "fileType": "Equipment"},
    {"fileName": "lua.assetbundle", "source": "lua.bin", "fileType": "Unknown", "shipped": true}
  ]})";

}  // namespace

bool CatalogContent::Write(const fs::path& outputFolder, const std::string& channel, const std::string& localVersion,
                           std::string* error, catalog::BuildResult* result) {
  const fs::path staging = outputFolder / kStagingName;
  std::error_code ec;
  // Clears what an earlier failed run may have left. The error code keeps a missing folder or a
  // failed removal from throwing.
  fs::remove_all(staging, ec);
  if (!WriteBundles(staging, error)) return false;
  nlohmann::json json = nlohmann::json::parse(kDescription);
  // Parse requires both fields and the fixed text has neither, so they are added before it runs.
  json["channel"] = channel;
  json["localVersion"] = localVersion;
  std::string why;
  // Goes through the same checks as a description from a file. List order sets the row numbers:
  // windows is row 2 and depends on texts at row 1, and scene is row 3 with windows in both of its
  // lists.
  auto description = catalog::CatalogDescription::Parse(json.dump(), &why);
  if (!description) return Fail(error, "catalog content: " + why);
  catalog::BuildOptions options;
  options.bundleFolder = staging;
  options.outputFolder = outputFolder / "server";
  options.shippedFolder = outputFolder / "shipped";
  // No key is set in the options, so the catalog is enciphered with whatever key RC4Util holds at
  // this point.
  auto built = catalog::CatalogBuilder::Build(*description, options, &why);
  if (!built) return Fail(error, "catalog content: " + why);
  // The result is filled in only on success; callers that don't need the rows pass null.
  if (result) *result = *built;
  fs::remove_all(staging, ec);
  return true;
}

}  // namespace demogen
