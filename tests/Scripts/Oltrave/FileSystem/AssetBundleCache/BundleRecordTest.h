#pragma once
// Fixture of the bundle record and catalog tests: the engine on a virtual clock, a fault server as
// the content server (its "asset/" folder holds the bundles named with their digests), and makers
// of bundle files and of rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <functional>
#include <vector>

#include "Scripts/Oltrave/Base/BaseUtil.h"
#include "Scripts/Oltrave/Base/RC4Util.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleFileInfo.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/net/HttpClient.h"
#include "support/EngineTest.h"
#include "support/FaultServer.h"
#include "support/TestBytes.h"

namespace bundle_record_test {

using Info = Vantor::AssetBundleFileInfo;

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A bundle file holding one text asset "<name>_txt" with the given text, and optionally a scene.
inline std::vector<uint8_t> MakeBundle(const std::string& name, const std::string& text, const std::string& scene = "") {
  engine::BundleWriter writer;
  writer.Add(name + "_txt", engine::BundleAssetKind::Text, text);
  if (!scene.empty()) writer.Add("Assets/Scenes/" + scene + ".scene", engine::BundleAssetKind::Scene, R"({"objects":[]})");
  return writer.Build();
}

inline std::string Md5(const std::vector<uint8_t>& bytes) { return Vantor::BaseUtil::CalcFileMd5(bytes); }

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One row of a test catalog.
struct RowSpec {
  RowSpec(std::string fileName, std::string md5, int size, int fileType = 0, Info::EscryptType kind = Info::EscryptType::Null,
          int parameter = 0, std::vector<int> deps = {}, std::vector<int> releaseDeps = {})
      : fileName(std::move(fileName)), md5(std::move(md5)), size(size), fileType(fileType), kind(kind),
        parameter(parameter), deps(std::move(deps)), releaseDeps(std::move(releaseDeps)) {}
  std::string fileName;
  std::string md5;
  int size = 0;
  int fileType = 0;
  Info::EscryptType kind = Info::EscryptType::Null;
  int parameter = 0;
  std::vector<int> deps;
  std::vector<int> releaseDeps;
};

inline std::vector<uint8_t> PlainCatalog(const std::vector<RowSpec>& rows,
                                         int32_t version = Vantor::AssetBundleCatalogMgr::CATALOG_VERSION) {
  engine::BinaryWriter writer;
  writer.WriteInt32(version);
  writer.WriteInt32(static_cast<int32_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    Info row;
    row.index = static_cast<int>(i);
    row.fileName = rows[i].fileName;
    row.md5 = rows[i].md5;
    row.size = rows[i].size;
    row.fileType = static_cast<uint8_t>(rows[i].fileType);
    row.enscryptType = rows[i].kind;
    row.enscryptParameter = rows[i].parameter;
    row.depAssetIndexList = rows[i].deps;
    row.releaseDepAssetIndexList = rows[i].releaseDeps;
    row.Export(writer);
  }
  return writer.bytes();
}

// The stored (enciphered) form of a plain catalog.
inline std::vector<uint8_t> Encipher(std::vector<uint8_t> plain) {
  Vantor::RC4Util::Encrypt(plain);
  return plain;
}

// A valid MD5 text that differs per seed.
inline std::string FakeMd5(int seed) { return Md5(Bytes("row" + std::to_string(seed))); }

class BundleRecordTest : public testing_support::EngineTest {
 protected:
  BundleRecordTest() {
    server.Start();
    temp.Write("resources/cdn.txt", server.Url("/"));
    temp.Write("resources/channel.txt", "debug");
    temp.Write("resources/localversion.txt", "1.0.0");
    Vantor::FileSystemSetting::GetCDN();
    Vantor::FileSystemSetting::SetCDN(server.Url("/"));
    Info::profilerAssetBundleLoadedCount = 0;
  }
  ~BundleRecordTest() override {
    catalog.reset();
    engine::net::HttpClient::Shared().WaitUntilIdle(std::chrono::seconds(5));
  }

  // A row of the catalog for the bytes, its file named as the content server names it.
  std::shared_ptr<Info> Row(const std::string& fileName, const std::vector<uint8_t>& stored,
                            Info::EscryptType kind = Info::EscryptType::Null, int parameter = 0) {
    auto info = std::make_shared<Info>();
    info->fileName = fileName;
    info->size = static_cast<int>(stored.size());
    info->md5 = Md5(stored);
    info->enscryptType = kind;
    info->enscryptParameter = parameter;
    info->fileNameWithMd5 = info->GetFileNameWithMd5();
    catalog->AddInfo(info);
    return info;
  }
  // Serves the row's stored bytes under its remote name.
  void Serve(const Info& info, const std::vector<uint8_t>& stored) {
    server.AddFile("/asset/" + info.fileNameWithMd5, std::string(stored.begin(), stored.end()));
  }
  std::string RemotePath(const Info& info) const { return "/asset/" + info.fileNameWithMd5; }
  std::filesystem::path CachePath(const Info& info) const { return writable / "___Cache" / info.md5; }
  std::filesystem::path TempPath(const Info& info) const { return writable / "___Cache" / ("tmp_" + info.md5); }

  // Runs frames (a millisecond of real time each, so the network thread gets on) until done.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 10000) {
    return StepUntil([&] {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return false;
    }, 1.0 / 60, maxFrames);
  }
  // Polls the record a frame at a time until its download has ended.
  bool FinishDownload(Info& info) {
    return RunUntil([&] {
      info.DwnloadUpdate();
      return info.dwnloadStatus != Info::EDwnloadStatus::Loading;
    });
  }

  testing_support::FaultServer server;
  std::unique_ptr<Vantor::AssetBundleCatalogMgr> catalog = std::make_unique<Vantor::AssetBundleCatalogMgr>();
};

}  // namespace bundle_record_test
