// The HTTP client against a real content server (nginx on loopback): whole files to memory and to
// disk with digests, HEAD probes, missing files, resuming partial files with Range, parallel
// downloads and connection reuse.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "HttpTestBase.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"

namespace net_test {
namespace {

using testing_support::NginxServer;

// Comes to 1,572,941 bytes. The odd 77 keeps the size off any round buffer boundary, so the last
// piece of a transfer is a short one.
constexpr size_t kBigSize = 1536 * 1024 + 77;

class HttpClientNginxTest : public HttpTestBase {
 protected:
  // The files are in place before the server starts. If nginx is missing, the fatal assertion also
  // makes googletest skip the test body, so no test reaches the null server pointer.
  void SetUp() override {
    ASSERT_TRUE(NginxServer::Available()) << "nginx is missing: run scripts/install-deps.sh";
    big = Pattern(kBigSize, 11);
    site.Write("big.bin", big);
    site.Write("small.txt", "small file\n");
    site.Write("CheckNetConnection.txt", "ok");
    nginx = std::make_unique<NginxServer>(site.path());
  }

  // The access log's lines that name this path, once it holds at least `total` lines.
  std::vector<std::string> LogFor(const std::string& path, size_t total = 1) const {
    std::vector<std::string> lines;
    // The total counts lines for all paths, not just this one. A test that made several requests
    // must pass their number, or it may look at the log too early.
    for (const auto& line : nginx->AccessLog(total)) {
      // The spaces on both sides make the match exact: asking for /a would not pick up /a.txt or
      // /b/a.
      if (line.find(" " + path + " ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  std::string big;
  testing_support::TempDir site;
  // Declared after the site folder, so it is destroyed before the folder it serves is removed.
  std::unique_ptr<NginxServer> nginx;
};

TEST_F(HttpClientNginxTest, GetToMemory) {
  auto request = Fetch(nginx->Url("/small.txt"));
  request->SetDigests(DigestMd5).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_EQ(request->Body(), "small file\n");
  EXPECT_EQ(request->Md5(), Md5Of("small file\n"));
  EXPECT_EQ(request->ResponseHeader("Content-Type"), "text/plain");
}

TEST_F(HttpClientNginxTest, GetToFileMatchesTheServedFileAndItsDigest) {
  auto path = dir / "big.bin";
  auto request = Fetch(nginx->Url("/big.bin"));
  request->SetBodyFile(path).SetDigests(DigestSha256 | DigestMd5).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_TRUE(SameBytes(ReadFile(path), big));
  // Hashes the file on the server's disk, so the digest taken while streaming is checked against
  // the source itself and not only against the string in memory.
  EXPECT_EQ(request->Sha256(), Sha256Of(ReadFile(site / "big.bin")));
  EXPECT_EQ(request->Md5(), Md5Of(big));
  EXPECT_EQ(request->ReceivedBytes(), kBigSize);
  EXPECT_EQ(request->ExpectedBytes(), static_cast<int64_t>(kBigSize));
}

TEST_F(HttpClientNginxTest, HeadProbeOfTheCheckFile) {
  auto request = HttpRequest::Head(nginx->Url("/CheckNetConnection.txt"));
  request->SetTimeout(3).Send(client);
  // Waits without any Pump call from the test, unlike PumpUntilDone.
  ASSERT_TRUE(request->WaitBlocking());
  EXPECT_EQ(request->Result(), HttpResult::Success) << request->Error();
  // The two bytes of "ok" are known from the response headers alone, since a HEAD answer carries
  // no body.
  EXPECT_EQ(request->ExpectedBytes(), 2);
  EXPECT_TRUE(request->Body().empty());
  ASSERT_EQ(LogFor("/CheckNetConnection.txt").size(), 1u);
  EXPECT_NE(LogFor("/CheckNetConnection.txt")[0].find("HEAD /CheckNetConnection.txt 200"), std::string::npos);
}

TEST_F(HttpClientNginxTest, MissingFileIsProtocolError) {
  for (auto method : {engine::net::HttpMethod::Get, engine::net::HttpMethod::Head}) {
    HttpRequest request(method, nginx->Url("/missing.bin"));
    request.SetTimeout(3).SetBodyFile(dir / "missing.bin").Send(client);
    ASSERT_TRUE(request.WaitBlocking());
    // A 404 is a complete HTTP answer, so it counts as a protocol error with a readable code, not
    // as a connection error.
    EXPECT_EQ(request.Result(), HttpResult::ProtocolError);
    EXPECT_EQ(request.ResponseCode(), 404);
  }
}

// Resuming from partial files of several lengths, including a single kept byte and all but one.
class HttpClientNginxResumeTest : public HttpClientNginxTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(HttpClientNginxResumeTest, ResumeGivesTheExactFileAndDigest) {
  size_t kept = GetParam();
  // The partial file is a true prefix of the served one. The test can therefore expect the
  // finished file to equal the whole, byte for byte.
  auto path = dir.Write("big.bin.part", big.substr(0, kept));
  auto request = Fetch(nginx->Url("/big.bin"));
  request->SetBodyFileResume(path).SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  // 206 shows that the server honoured the range. A 200 would mean that it sent the whole file
  // again.
  EXPECT_EQ(request->ResponseCode(), 206);
  EXPECT_EQ(request->ResumedBytes(), kept);
  // Only the missing tail counts as received: with 65536 bytes kept, that is 1,507,405.
  EXPECT_EQ(request->ReceivedBytes(), kBigSize - kept);
  EXPECT_TRUE(SameBytes(ReadFile(path), big));
  // The digest covers the whole file, so the kept bytes must be hashed as well as the ones that
  // arrive.
  EXPECT_EQ(request->Sha256(), Sha256Of(big));
  auto log = LogFor("/big.bin");
  ASSERT_EQ(log.size(), 1u);
  // With 65536 bytes kept, the line must hold: GET /big.bin 206 1507405 "bytes=65536-". It proves
  // from the server's side that no byte was sent twice.
  EXPECT_NE(log[0].find("GET /big.bin 206 " + std::to_string(kBigSize - kept) + " \"bytes=" +
                        std::to_string(kept) + "-\""),
            std::string::npos)
      << log[0];
}

// Test names may hold only letters, digits and underscores, hence names such as 65536Bytes.
INSTANTIATE_TEST_SUITE_P(Kept, HttpClientNginxResumeTest, ::testing::Values(1, 65536, 1000003, kBigSize - 1),
                         [](const auto& info) { return std::to_string(info.param) + "Bytes"; });

TEST_F(HttpClientNginxTest, ResumeOfAWholeFileSucceedsWithoutTransfer) {
  auto path = dir.Write("big.bin.part", big);
  auto request = Fetch(nginx->Url("/big.bin"));
  request->SetBodyFileResume(path).SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  // The range would start at offset 1,572,941, one past the last byte, so the server answers 416.
  // Because the file on disk already has the full length, the client reports this as success.
  EXPECT_EQ(request->ResponseCode(), 416);
  EXPECT_EQ(request->ResumedBytes(), kBigSize);
  EXPECT_EQ(request->ReceivedBytes(), 0u);
  // No body arrives, so this digest can come only from the bytes already on disk.
  EXPECT_EQ(request->Sha256(), Sha256Of(big));
  EXPECT_TRUE(SameBytes(ReadFile(path), big));
}

TEST_F(HttpClientNginxTest, ResumeOfAFileLongerThanServedFails) {
  auto path = dir.Write("big.bin.part", big + "extra");
  auto request = Fetch(nginx->Url("/big.bin"));
  request->SetBodyFileResume(path).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  // The status is the same 416 as for a whole file. What differs is the local length, five bytes
  // more than the server has, and that alone turns the result into a failure.
  EXPECT_EQ(request->Result(), HttpResult::ProtocolError);
  EXPECT_EQ(request->ResponseCode(), 416);
  EXPECT_TRUE(SameBytes(ReadFile(path), big + "extra"));  // left for the caller to judge
}

TEST_F(HttpClientNginxTest, ThirtyParallelDownloadsComplete) {
  constexpr int kCount = 30;
  std::vector<std::string> contents;
  for (int i = 0; i < kCount; ++i) {
    // Sizes run from 102,400 to 132,299 bytes and each file has its own seed, so a body delivered
    // to the wrong request shows up in both length and content.
    contents.push_back(Pattern(100 * 1024 + static_cast<size_t>(i) * 1031, static_cast<uint32_t>(i)));
    site.Write("p/" + std::to_string(i) + ".bin", contents.back());
  }
  std::vector<std::unique_ptr<HttpRequest>> requests;
  int completed = 0;
  for (int i = 0; i < kCount; ++i) {
    auto request = Fetch(nginx->Url("/p/" + std::to_string(i) + ".bin"));
    request->SetBodyFile(dir / (std::to_string(i) + ".bin")).SetDigests(DigestSha256);
    // The counter is a plain int, which relies on the callbacks running inside Pump on this
    // thread.
    request->OnComplete([&](HttpRequest&) { ++completed; }).Send(client);
    // Keeps each request alive until its result is read below. Growth of the vector moves only the
    // pointers, so the requests stay at their addresses during the transfer.
    requests.push_back(std::move(request));
  }
  // One deadline covers all thirty downloads, whereas PumpUntilDone watches a single request.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (completed < kCount && std::chrono::steady_clock::now() < deadline) {
    client.Pump();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(completed, kCount);
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(requests[i]->Result(), HttpResult::Success) << i << ": " << requests[i]->Error();
    EXPECT_EQ(requests[i]->Sha256(), Sha256Of(contents[i])) << i;
    EXPECT_TRUE(SameBytes(ReadFile(dir / (std::to_string(i) + ".bin")), contents[i])) << i;
  }
}

TEST_F(HttpClientNginxTest, SequentialRequestsReuseOneConnection) {
  for (int i = 0; i < 5; ++i) {
    auto request = Fetch(nginx->Url("/small.txt"));
    request->Send(client);
    // Each request must end before the next is sent. Overlapping requests could not share one
    // HTTP/1.1 connection in this way and might open more.
    ASSERT_TRUE(request->WaitBlocking());
    ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  }
  auto log = nginx->AccessLog(5);
  // Exactly five lines: a silent retry would add a sixth.
  ASSERT_EQ(log.size(), 5u);
  std::set<std::string> connections;
  // The first field of a log line identifies the connection, so the set's size is the number of
  // distinct connections used.
  for (const auto& line : log) connections.insert(line.substr(0, line.find(' ')));
  EXPECT_EQ(connections.size(), 1u);
}

TEST(HttpClientTlsTest, AnUntrustedCertificateIsRefused) {
  testing_support::TempDir site;
  site.Write("a.txt", "secret");
  NginxServer nginx(site.path(), NginxServer::Scheme::Https);
  HttpClient client;
  auto request = HttpRequest::Get(nginx.Url("/a.txt"));
  request->SetTimeout(5).Send(client);
  ASSERT_TRUE(request->WaitBlocking());
  // The TLS handshake fails before any HTTP answer exists, which makes this a connection error and
  // not a protocol error.
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
  EXPECT_TRUE(request->Body().empty());
  EXPECT_TRUE(nginx.AccessLog().empty());  // refused before any request was made
}

TEST(NginxServerTest, StopLeavesNothingListening) {
  testing_support::TempDir site;
  site.Write("a.txt", "a");
  NginxServer nginx(site.path());
  int port = nginx.port();
  // Shows that the port was open first; without this, the check after Stop would also pass for a
  // server that never listened.
  EXPECT_TRUE(testing_support::PortAccepts(port));
  nginx.Stop();
  EXPECT_FALSE(testing_support::PortAccepts(port));
}

TEST(NginxServerTest, DiesWithAProcessThatEndsWithoutCleaningUp) {
  testing_support::TempDir site;
  site.Write("a.txt", "a");
  // Carries the port and then the folder name from the child, which is the only process that knows
  // them.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    // Held by a bare pointer, and the child leaves through _exit, which runs no destructors or
    // exit handlers. Nothing in the child gets to stop the server.
    auto* nginx = new NginxServer(site.path());  // never destroyed
    int port = nginx->port();
    std::string folder = nginx->folder().string();
    (void)!::write(pipeFds[1], &port, sizeof port);
    (void)!::write(pipeFds[1], folder.data(), folder.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  int port = 0;
  // The port has a fixed size and so is read first. If the child died before writing it, read
  // returns 0 at end of file and the assertion fails instead of waiting.
  ASSERT_EQ(::read(pipeFds[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  std::string folder;
  char buffer[512];
  // The folder name has no length prefix, so it ends at end of file. That comes only once every
  // write end is closed, the parent's own copy included.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) folder.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The server's end follows the child's with some delay, so the port is polled for up to three
  // seconds.
  auto deadline = std::chrono::steady_clock::now() + 3s;
  while (testing_support::PortAccepts(port) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(testing_support::PortAccepts(port));
  // The child skipped its cleanup, so the folder is removed here. The name check keeps remove_all
  // away from an empty or unrelated path.
  if (folder.find("vantor-test-") != std::string::npos) std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace net_test
