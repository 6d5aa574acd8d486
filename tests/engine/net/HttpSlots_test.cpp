// Work the network side does on its own: a set of slots that starts the next waiting transfer as
// soon as one ends, the verified move of a body file into place, and an abort that never waits for
// the hashing of a long resumed file.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HttpTestBase.h"
#include "engine/net/HttpSlots.h"
#include "support/FaultServer.h"

namespace net_test {
namespace {

using engine::net::BodyFileCheck;
using engine::net::HttpSlots;
using testing_support::Fault;
using testing_support::FaultServer;

class HttpSlotsTest : public HttpTestBase {
 protected:
  void SetUp() override {
    bytes = Pattern(50000, 3);
    server.AddFile("/file.bin", bytes);
    server.AddFile("/held.bin", bytes);
    Fault stall;
    stall.stallAt = 100;
    server.SetFault("/held.bin", stall);
    server.Start();
  }

  bool WaitForRequests(size_t count, std::chrono::milliseconds limit = 5000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (server.Requests().size() < count) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const auto& request : server.Requests()) targets.push_back(request.target);
    return targets;
  }

  std::string bytes;
  FaultServer server;
};

// Proved by order, not by waiting: a transfer that took the slot would hold it (its file stalls),
// and whatever comes after it in the set would never get through.
TEST_F(HttpSlotsTest, AWaitingTransferStartsWhenARunningOneEndsWithoutAPump) {
  auto slots = std::make_shared<HttpSlots>(1);
  auto held = Fetch(server.Url("/held.bin"));
  held->SetSlots(slots).Send(client);
  auto next = Fetch(server.Url("/file.bin"));
  next->SetSlots(slots).Send(client);
  auto dropped = Fetch(server.Url("/held.bin?dropped"));
  dropped->SetSlots(slots).Send(client);
  ASSERT_TRUE(WaitForRequests(1));

  // One slot: the others wait, while a request outside the set, sent after them, gets through.
  auto outside = Fetch(server.Url("/file.bin?outside"));
  outside->Send(client);
  ASSERT_TRUE(PumpUntilDone(*outside));
  EXPECT_FALSE(next->IsDone());
  EXPECT_EQ(Targets(), (std::vector<std::string>{"/held.bin", "/file.bin?outside"}));

  dropped->Abort();  // a waiting transfer stopped before it began is never sent
  held->Abort();
  ASSERT_TRUE(PumpUntilDone(*next)) << "the freed slot goes to the next one";
  EXPECT_EQ(next->Result(), HttpResult::Success) << next->Error();
  auto last = Fetch(server.Url("/file.bin?last"));
  last->SetSlots(slots).Send(client);
  ASSERT_TRUE(PumpUntilDone(*last)) << "the stopped one took the slot";
  EXPECT_EQ(Targets(), (std::vector<std::string>{"/held.bin", "/file.bin?outside", "/file.bin", "/file.bin?last"}));
}

TEST_F(HttpSlotsTest, FinishedFilesRefillTheirSlotsOnTheNetworkSide) {
  auto slots = std::make_shared<HttpSlots>(2);
  std::vector<std::unique_ptr<HttpRequest>> requests;
  for (int i = 0; i < 8; ++i) {
    requests.push_back(Fetch(server.Url("/file.bin")));
    requests.back()->SetBodyFile(dir / ("f" + std::to_string(i))).SetSlots(slots).Send(client);
  }
  ASSERT_TRUE(client.WaitUntilIdle(5000ms)) << "all eight ended without a single pump";
  client.Pump();
  for (auto& request : requests) EXPECT_EQ(request->Result(), HttpResult::Success) << request->Error();
}

TEST_F(HttpSlotsTest, AVerifiedFileIsMovedIntoPlaceAndAMismatchStaysWhereItWasWritten) {
  struct Case {
    const char* name;
    uint64_t size;
    std::string sha256;
    BodyFileCheck check;
  } cases[] = {
      {"match", bytes.size(), Sha256Of(bytes), BodyFileCheck::Moved},
      {"other digest", bytes.size(), Sha256Of("other"), BodyFileCheck::Mismatch},
      {"other size", bytes.size() + 1, Sha256Of(bytes), BodyFileCheck::Mismatch},
  };
  for (const Case& c : cases) {
    const auto temp = dir / "download.tmp", target = dir / "cache" / "file";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::remove(target);
    auto request = Fetch(server.Url("/file.bin"));
    request->SetBodyFile(temp).SetMoveWhenVerified(target, c.size, c.sha256).Send(client);
    ASSERT_TRUE(PumpUntilDone(*request)) << c.name;
    EXPECT_EQ(request->Result(), HttpResult::Success) << c.name << ": " << request->Error();
    EXPECT_EQ(request->FileCheck(), c.check) << c.name;
    EXPECT_EQ(request->FileSize(), bytes.size()) << c.name;
    const bool moved = c.check == BodyFileCheck::Moved;
    EXPECT_EQ(std::filesystem::exists(target), moved) << c.name;
    EXPECT_EQ(std::filesystem::exists(temp), !moved) << c.name;
    if (moved) {
      EXPECT_TRUE(SameBytes(ReadFile(target), bytes)) << c.name;
    }
  }
}

// Resuming a long partial file first hashes its kept bytes on the network thread; an abort meanwhile
// returns at once and nothing touches the file afterwards.
TEST_F(HttpSlotsTest, AbortWhileTheKeptBytesAreHashedReturnsWithinFiveMilliseconds) {
  constexpr uint64_t kKept = uint64_t{128} << 20;
  std::string whole(kKept, '\0');
  whole += Pattern(1000, 9);
  server.AddFile("/long.bin", std::move(whole));
  const auto partial = dir / "long.part";
  {
    const int fd = ::open(partial.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kKept)), 0);  // sparse: kept bytes of zeros
    ::close(fd);
  }
  auto request = Fetch(server.Url("/long.bin"));
  request->SetBodyFileResume(partial).SetDigests(DigestSha256).Send(client);
  // The status is known just before the kept bytes are hashed.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (request->ResponseCode() != 206 && std::chrono::steady_clock::now() < until) {
    client.Pump();
    std::this_thread::sleep_for(100us);
  }
  ASSERT_EQ(request->ResponseCode(), 206);
  const auto before = std::chrono::steady_clock::now();
  request->Abort();
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_LT(took, 5ms) << std::chrono::duration<double, std::milli>(took).count() << " ms";
  EXPECT_EQ(request->Error(), "request aborted");
  ASSERT_TRUE(client.WaitUntilIdle(5000ms));
  EXPECT_EQ(std::filesystem::file_size(partial), kKept) << "nothing written after the abort";
}

}  // namespace
}  // namespace net_test
