/*
 * Checks file addresses from both sides: turning paths into addresses and back, deciding which
 * addresses lie in the shipped folder, and fetching them through the HTTP client. The shipped
 * folder is a setting of the whole program, so the fixture resets the application and points it at
 * a temporary folder before each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/net/FileAddress.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/player/Application.h"
#include "support/TempDir.h"

namespace {

using engine::net::FileAddress;

class FileAddressTest : public ::testing::Test {
 protected:
  FileAddressTest() {
    engine::Application::Reset();
    shipped = dir / "shipped";
    std::filesystem::create_directories(shipped);
    engine::Application::SetShippedFolder(shipped);
  }
  // Sends the request and blocks until it is done, so the caller can read result and body at once.
  // The time limit keeps a stuck request from hanging the test.
  std::unique_ptr<engine::net::HttpRequest> Fetch(const std::string& url) {
    auto request = engine::net::HttpRequest::Get(url);
    request->SetTimeout(5);
    request->Send(client);
    request->WaitBlocking();
    return request;
  }
  testing_support::TempDir dir;
  std::filesystem::path shipped;
  engine::net::HttpClient client;
};

TEST_F(FileAddressTest, EncodesAndDecodesThePath) {
  auto path = shipped / "Local Assets" / "a%b.txt";
  std::string url = FileAddress::Of(path);
  EXPECT_EQ(url, "file://" + shipped.string() + "/Local%20Assets/a%25b.txt");
  EXPECT_EQ(FileAddress::PathOf(url), path);
  // An empty path stands for an address that cannot be used: one without an absolute path, one
  // with a cut-off escape, and one that decodes to a zero byte.
  EXPECT_EQ(FileAddress::PathOf("file://relative/x"), std::filesystem::path());
  EXPECT_EQ(FileAddress::PathOf("file:///a%2"), std::filesystem::path());
  EXPECT_EQ(FileAddress::PathOf("file:///a%00b"), std::filesystem::path());
}

TEST_F(FileAddressTest, OnlyFilesInsideTheShippedFolderAreAddressable) {
  dir.Write("secret.txt", "secret");
  std::filesystem::create_symlink(dir / "secret.txt", shipped / "link.txt");
  // The first case is allowed although no such file exists, so the answer is about the place, not
  // the file. The folder itself is refused, and so is a neighbour whose name merely starts with
  // the folder's name. A link inside the folder is judged by where it leads.
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {
      {FileAddress::Of(shipped / "LocalAssets/a.txt"), true},
      {"file://" + shipped.string() + "/../secret.txt", false},
      {"file://" + shipped.string() + "/%2e%2e/secret.txt", false},
      {FileAddress::Of(dir / "secret.txt"), false},
      {FileAddress::Of(shipped / "link.txt"), false},
      {FileAddress::Of(shipped), false},
      {"file://" + shipped.string() + "x/a.txt", false},
      {"http://127.0.0.1/a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileAddress::IsShippedFile(c.url), c.allowed) << c.url;
}

TEST_F(FileAddressTest, TheClientReadsShippedFilesAndRefusesOthers) {
  testing_support::TempDir unused;
  auto file = shipped / "LocalAssets" / "a.txt";
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream(file) << "shipped bytes"; }
  auto ok = Fetch(FileAddress::Of(file));
  EXPECT_EQ(ok->Result(), engine::net::HttpResult::Success) << ok->Error();
  EXPECT_EQ(ok->Body(), "shipped bytes");

  auto missing = Fetch(FileAddress::Of(shipped / "LocalAssets" / "none.txt"));
  EXPECT_EQ(missing->Result(), engine::net::HttpResult::ConnectionError);

  // This file really exists, so the failed fetch comes from its place outside the folder and not
  // from a missing file.
  dir.Write("secret.txt", "secret");
  auto outside = Fetch("file://" + shipped.string() + "/../secret.txt");
  EXPECT_NE(outside->Result(), engine::net::HttpResult::Success);
  EXPECT_EQ(outside->Body(), "");
}

}  // namespace
