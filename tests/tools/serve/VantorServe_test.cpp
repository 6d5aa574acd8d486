// The static content server as the demo runs it: a child process on a loopback port it picks and
// reports, serving whole files, HEAD and Range to our HTTP client, refusing every path that would
// leave its folder, refusing non-loopback addresses and stopping cleanly on SIGTERM.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/StreamDigest.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

using engine::net::DigestSha256;
using engine::net::HttpClient;
using engine::net::HttpRequest;
using engine::net::HttpResult;
using namespace std::chrono_literals;

// The tests run the built program itself, so it must exist below the build folder before they
// start.
const std::string kServe = std::string(VANTOR_BINARY_DIR) + "/bin/vantor-serve";

// Reads in binary mode so that bytes compare exactly. A missing file gives an empty string, which
// the polling loops rely on while the server has not written yet.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Sha256Of(const std::string& bytes) {
  engine::net::StreamDigest digest(DigestSha256);
  digest.Update(bytes.data(), bytes.size());
  return digest.FinishHex(DigestSha256);
}

class VantorServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir / "root";
    // 700 * 1024 + 3 is 716803 bytes, so the last piece is a partial one for any even block size.
    big = std::string(700 * 1024 + 3, '\0');
    // The term i * 131 alone would repeat every 256 bytes. Adding i / 977 shifts the pattern by
    // one every 977 bytes, so a block that is lost or written at the wrong place shows up in the
    // comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    dir.Write("root/CheckNetConnection.txt", "ok");
    dir.Write("root/sub/big.bin", big);
    dir.Write("secret.txt", "outside");
    // The link lies inside the root but its target does not, so checking the request path as text
    // would not be enough to refuse it.
    std::filesystem::create_symlink(dir / "secret.txt", root / "link.txt");
    ASSERT_TRUE(Start());
  }

  // Port 0 lets the system pick a free port, so tests running side by side don't collide. The
  // server reports its choice through the port file, which is polled for up to 5 seconds.
  bool Start() {
    if (!server.Start({kServe, root.string(), "--port", "0", "--port-file", (dir / "port").string(),
                       "--log", (dir / "access.log").string()},
                      dir / "serve.log")) {
      return false;
    }
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string text = ReadFile(dir / "port");
      // The newline marks the number as complete. Without this check a half-written "43" of
      // "43127" would be taken as the port.
      if (!text.empty() && text.back() == '\n') {
        port = std::stoi(text);
        return true;
      }
      // A server that has already ended will write no port, so this fails at once instead of using
      // up the deadline.
      if (!server.Running()) return false;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  std::unique_ptr<HttpRequest> Get(const std::string& path) {
    auto request = HttpRequest::Get(Url(path));
    request->SetTimeout(10);
    return request;
  }

  // Declared before the server and the client, so it is destroyed after them and the folder
  // outlives both.
  testing_support::TempDir dir;
  std::filesystem::path root;
  std::string big;
  testing_support::ChildProcess server;
  HttpClient client;
  int port = 0;
};

TEST_F(VantorServeTest, ReportsItsAddress) {
  EXPECT_GT(port, 0);
  // The port file can be complete before the log line is, so the test waits up to 2 seconds for a
  // whole line.
  auto deadline = std::chrono::steady_clock::now() + 2s;
  std::string log;
  while (log.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
    log = ReadFile(dir / "serve.log");
  }
  EXPECT_NE(log.find("on http://127.0.0.1:" + std::to_string(port) + "\n"), std::string::npos) << log;
}

TEST_F(VantorServeTest, ServesWholeFilesHeadAndResumes) {
  auto head = HttpRequest::Head(Url("/CheckNetConnection.txt"));
  head->SetTimeout(3).Send(client);
  ASSERT_TRUE(head->WaitBlocking());
  EXPECT_EQ(head->Result(), HttpResult::Success) << head->Error();
  // The size of "ok", known from the headers alone because a HEAD answer carries no body.
  EXPECT_EQ(head->ExpectedBytes(), 2);

  auto whole = Get("/sub/big.bin");
  whole->SetBodyFile(dir / "whole.bin").SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(whole->WaitBlocking());
  ASSERT_EQ(whole->Result(), HttpResult::Success) << whole->Error();
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 700 KB strings on a failure.
  EXPECT_TRUE(ReadFile(dir / "whole.bin") == big);
  EXPECT_EQ(whole->Sha256(), Sha256Of(big));

  // Leaves 716803 - 300001 = 416802 bytes to fetch. Status 206 shows that the server answered the
  // range, and the digest must cover the part already on disk as well.
  dir.Write("part.bin", big.substr(0, 300001));
  auto part = Get("/sub/big.bin");
  part->SetBodyFileResume(dir / "part.bin").SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(part->WaitBlocking());
  ASSERT_EQ(part->Result(), HttpResult::Success) << part->Error();
  EXPECT_EQ(part->ResponseCode(), 206);
  EXPECT_EQ(part->ResumedBytes(), 300001u);
  EXPECT_TRUE(ReadFile(dir / "part.bin") == big);
  EXPECT_EQ(part->Sha256(), Sha256Of(big));
}

TEST_F(VantorServeTest, RefusesPathsLeavingTheRoot) {
  struct Case {
    const char* path;
    long code;
  };
  // %2e is a dot and %2f a slash, so the check has to work on the decoded path. Leaving the root
  // or holding a zero byte gives 403; a missing file gives 404, and so does a folder, which is
  // never listed.
  for (Case c : {Case{"/%2e%2e/secret.txt", 403}, Case{"/sub/%2e%2e/%2e%2e/secret.txt", 403},
                 Case{"/sub/..%2f..%2fsecret.txt", 403}, Case{"/link.txt", 403}, Case{"/a%00.txt", 403},
                 Case{"/missing.txt", 404}, Case{"/sub", 404}, Case{"/", 404}}) {
    auto request = Get(c.path);
    request->Send(client);
    ASSERT_TRUE(request->WaitBlocking());
    EXPECT_EQ(request->Result(), HttpResult::ProtocolError) << c.path;
    EXPECT_EQ(request->ResponseCode(), c.code) << c.path;
    // The text of secret.txt, which must not appear even in the body of an error answer.
    EXPECT_EQ(request->Body().find("outside"), std::string::npos) << c.path;
  }
}

TEST_F(VantorServeTest, ThirtyParallelDownloads) {
  constexpr int kCount = 30;
  std::vector<std::unique_ptr<HttpRequest>> requests;
  for (int i = 0; i < kCount; ++i) {
    // The query makes each URL different but must not affect which file is found. All requests are
    // sent before the first wait, so the downloads can overlap.
    auto request = Get("/sub/big.bin?n=" + std::to_string(i));
    request->SetBodyFile(dir / ("p" + std::to_string(i))).SetDigests(DigestSha256).Send(client);
    requests.push_back(std::move(request));
  }
  for (auto& request : requests) ASSERT_TRUE(request->WaitBlocking());
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(requests[i]->Result(), HttpResult::Success) << requests[i]->Error();
    EXPECT_EQ(requests[i]->Sha256(), Sha256Of(big)) << i;
  }
}

// Each answer adds "<UTC time> <method> <path> <status> <body bytes sent>"; a path's control
// characters come out escaped.
TEST_F(VantorServeTest, AccessLogHasALinePerRequest) {
  {
    // A client of its own, whose kept-alive connections close with it before the server stops.
    HttpClient client;
    auto head = HttpRequest::Head(Url("/CheckNetConnection.txt"));
    head->SetTimeout(3).Send(client);
    ASSERT_TRUE(head->WaitBlocking());
    auto whole = Get("/sub/big.bin");
    whole->SetBodyFile(dir / "whole.bin").Send(client);
    ASSERT_TRUE(whole->WaitBlocking());
    dir.Write("part.bin", big.substr(0, 300001));
    auto part = Get("/sub/big.bin");
    part->SetBodyFileResume(dir / "part.bin").Send(client);
    ASSERT_TRUE(part->WaitBlocking());
    for (const char* path : {"/missing.txt", "/a%00.txt"}) {
      auto request = Get(path);
      request->Send(client);
      ASSERT_TRUE(request->WaitBlocking());
    }
  }
  ::kill(server.pid(), SIGTERM);  // every answer is over and logged once the server has ended
  auto deadline = std::chrono::steady_clock::now() + 3s;
  while (server.Running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(server.Running());

  const std::regex line(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) (.*))");
  // A multiset ignores the order of the lines but still counts repeats, so a request logged twice
  // fails the test.
  std::multiset<std::string> logged;
  std::istringstream log(ReadFile(dir / "access.log"));
  for (std::string text; std::getline(log, text);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    // Keeps only what follows the time, since the time differs on every run.
    logged.insert(match[2]);
  }
  // The last number counts body bytes actually sent: 0 for HEAD, 416802 for the resumed download
  // and not the full 716803, and the short error text for the refusals.
  const std::multiset<std::string> expected = {
      "HEAD /CheckNetConnection.txt 200 0",
      "GET /sub/big.bin 200 " + std::to_string(big.size()),
      "GET /sub/big.bin 206 " + std::to_string(big.size() - 300001),
      "GET /missing.txt 404 10",
      "GET /a\\x00.txt 403 10"};
  EXPECT_EQ(logged, expected);
}

TEST_F(VantorServeTest, StopsCleanlyOnSigterm) {
  ::kill(server.pid(), SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + 3s;
  while (server.Running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(server.Running());
  // True only if the process ended by exiting. A server without a handler would be killed by
  // SIGTERM itself and fail here.
  EXPECT_TRUE(WIFEXITED(server.ExitStatus()));
  EXPECT_EQ(WEXITSTATUS(server.ExitStatus()), 0);
}

TEST(VantorServeOptionsTest, RefusesNonLoopbackHostsAndBadArguments) {
  testing_support::TempDir dir;
  // Covers a wildcard and a private address, a port above the maximum of 65535, a folder that
  // doesn't exist and no folder at all.
  for (std::vector<std::string> args :
       {std::vector<std::string>{kServe, dir.path().string(), "--host", "0.0.0.0"},
        std::vector<std::string>{kServe, dir.path().string(), "--host", "192.168.1.10"},
        std::vector<std::string>{kServe, dir.path().string(), "--port", "70000"},
        std::vector<std::string>{kServe, (dir / "missing").string()}, std::vector<std::string>{kServe}}) {
    testing_support::ChildProcess process;
    ASSERT_TRUE(process.Start(args, dir / "out.log"));
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (process.Running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    // A server that accepted the arguments would still be running at the deadline and fail here.
    ASSERT_FALSE(process.Running()) << args.back();
    EXPECT_EQ(WEXITSTATUS(process.ExitStatus()), 2) << args.back();
  }
}

}  // namespace
