// The HTTP client against our fault-injecting server: answers, failures of every class, bounded
// time-outs and stalls, resume and restart of a body file, abort and disposal, parallel transfers,
// and the rule that a request's state changes only when the client is pumped.
#include <filesystem>
#include <memory>
#include <vector>

#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "HttpTestBase.h"

namespace net_test {
namespace {

using testing_support::Fault;
using testing_support::FaultServer;

// 307200 bytes. The offsets that the tests cut, stall, corrupt or resume at (12345, 100000,
// 102400, 123457) must stay below this size, or the fault would lie beyond the end of the body.
constexpr size_t kBigSize = 300 * 1024;

// Gives each test a fresh server with one small, one big and one empty file. A test that needs
// trouble sets a fault on a path before it sends. The fixture keeps its own copies of the
// contents, so that a download can be compared with what was served.
class HttpClientFaultsTest : public HttpTestBase {
 protected:
  void SetUp() override {
    small = "hello, content server\n";
    big = Pattern(kBigSize, 7);
    server.AddFile("/small.txt", small);
    server.AddFile("/big.bin", big);
    server.AddFile("/empty.bin", "");
    server.Start();
  }

  std::string small;
  std::string big;
  FaultServer server;
};

TEST_F(HttpClientFaultsTest, GetToMemoryBringsBodyCodeAndSizes) {
  auto request = Fetch(server.Url("/small.txt"));
  ASSERT_TRUE(request->Send(client));
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_EQ(request->Body(), small);
  EXPECT_EQ(request->ReceivedBytes(), small.size());
  EXPECT_EQ(request->ExpectedBytes(), static_cast<int64_t>(small.size()));
  EXPECT_EQ(request->ResponseHeader("content-length"), std::to_string(small.size()));
  EXPECT_EQ(request->Url(), server.Url("/small.txt"));
  EXPECT_TRUE(request->Error().empty());
}

// A body sent to a file is not kept in memory as well, so Body() stays empty while the file, the
// byte count and both digests describe the whole download. Send comes last in the chain because it
// returns a bool, not the request.
TEST_F(HttpClientFaultsTest, GetToFileWritesTheBodyAndItsDigests) {
  auto path = dir / "big.bin";
  auto request = Fetch(server.Url("/big.bin"));
  request->SetBodyFile(path).SetDigests(DigestSha256 | DigestMd5).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_TRUE(SameBytes(ReadFile(path), big));
  EXPECT_TRUE(request->Body().empty());
  EXPECT_EQ(request->Sha256(), Sha256Of(big));
  EXPECT_EQ(request->Md5(), Md5Of(big));
  EXPECT_EQ(request->ReceivedBytes(), big.size());
}

TEST_F(HttpClientFaultsTest, FileBodyReplacesAnOlderLongerFile) {
  // The served body has 22 bytes. If the old file were opened without cutting it, 4978 of the 5000
  // x characters would remain behind the new text.
  auto path = dir.Write("small.txt", std::string(5000, 'x'));
  auto request = Fetch(server.Url("/small.txt"));
  request->SetBodyFile(path).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_EQ(ReadFile(path), small);
}

// An empty body brings no data to write, so emptying the old file must not depend on a first
// write. The three old bytes have to go even though nothing replaces them, and the digest must
// still be that of zero bytes.
TEST_F(HttpClientFaultsTest, EmptyBodyMakesAnEmptyFile) {
  auto path = dir.Write("empty.bin", "old");
  auto request = Fetch(server.Url("/empty.bin"));
  request->SetBodyFile(path).SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(request->WaitBlocking());
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_EQ(request->Sha256(), Sha256Of(""));
}

// The answer announces 307200 bytes and delivers none. That is correct for HEAD, so the check that
// fails a GET with a truncated body must not apply here.
TEST_F(HttpClientFaultsTest, HeadTellsStatusAndLengthWithoutBody) {
  auto request = HttpRequest::Head(server.Url("/big.bin"));
  request->SetTimeout(3).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_EQ(request->ExpectedBytes(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(request->ReceivedBytes(), 0u);
  EXPECT_TRUE(request->Body().empty());
  // This has to be an ASSERT: the next line indexes the log, which would be out of bounds if no
  // request had arrived.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "HEAD");
}

// A range set by the caller on a plain download is passed on as it is, and the 206 it brings
// counts as success. Both ends of a range are inclusive, so 10-19 means ten bytes, the same as
// substr(10, 10). The query stays in the logged target, although the file is registered without
// it.
TEST_F(HttpClientFaultsTest, RequestHeadersReachTheServer) {
  auto request = Fetch(server.Url("/big.bin?v=3"));
  request->SetHeader("Range", "bytes=10-19").Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_EQ(request->ResponseCode(), 206);
  EXPECT_EQ(request->Body(), big.substr(10, 10));
  auto log = server.Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].target, "/big.bin?v=3");
  EXPECT_EQ(log[0].range, "bytes=10-19");
}

// The request reports the answer at the end of the redirect: code 200 and the body of the small
// file. No file is registered at the old path; the fault alone answers there.
TEST_F(HttpClientFaultsTest, RedirectsAreFollowed) {
  Fault fault;
  fault.redirectTo = server.Url("/small.txt");
  server.SetFault("/old.txt", fault);
  auto request = Fetch(server.Url("/old.txt"));
  request->Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_EQ(request->Body(), small);
  EXPECT_EQ(server.CountRequests("/small.txt"), 1u);
}

// Every failure class, each with its cause; none may ever read as success.
struct FailureCase {
  const char* name;
  Fault fault;
  // Chooses between the file and the memory path, which handle a partial body differently.
  bool toFile;
  HttpResult result;
  // A piece of text that must occur somewhere in Error(); the rest of the message may vary.
  const char* errorPart;
};

// Deriving from the plain fixture reuses its SetUp, so each case starts with the same files and a
// new server.
class HttpClientFailureTest : public HttpClientFaultsTest,
                              public ::testing::WithParamInterface<FailureCase> {};

// The fault is set on a file that would otherwise download well, so the failure comes from the
// fault alone. Digest and body must be empty afterwards even if part of the data came: in
// TruncatedInMemory 1000 of 307200 bytes arrive, and neither those bytes nor their hash may be
// offered as a result.
TEST_P(HttpClientFailureTest, EndsInItsResultClass) {
  const FailureCase& c = GetParam();
  server.SetFault("/big.bin", c.fault);
  auto path = dir / "out.bin";
  auto request = Fetch(server.Url("/big.bin"));
  if (c.toFile) request->SetBodyFile(path);
  request->SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), c.result) << request->Error();
  EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
  EXPECT_TRUE(request->Sha256().empty());
  EXPECT_TRUE(request->Body().empty());
}

// A body that ends early is a DataProcessingError, while a connection that is reset is a
// ConnectionError. Truncation at 0 covers an answer whose headers arrive without any body. The
// lambda turns the case name into the end of the test name, as in EndsInItsResultClass/NotFound,
// so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Faults, HttpClientFailureTest,
    ::testing::Values(FailureCase{"NotFound", Fault::Status(404), false, HttpResult::ProtocolError, "404"},
                      FailureCase{"ServerErrorToFile", Fault::Status(500), true, HttpResult::ProtocolError, "500"},
                      FailureCase{"TruncatedInMemory", Fault::TruncateAt(1000), false, HttpResult::DataProcessingError,
                                  "truncated"},
                      FailureCase{"TruncatedToFile", Fault::TruncateAt(100 * 1024), true,
                                  HttpResult::DataProcessingError, "truncated"},
                      FailureCase{"TruncatedBeforeAnyByte", Fault::TruncateAt(0), true, HttpResult::DataProcessingError,
                                  "truncated"},
                      FailureCase{"Reset", Fault::Reset(), true, HttpResult::ConnectionError, "Recv failure"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientFaultsTest, MissingFileIsProtocolError) {
  auto request = Fetch(server.Url("/nothing.bin"));
  request->Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::ProtocolError);
  EXPECT_EQ(request->ResponseCode(), 404);
  EXPECT_EQ(request->Error(), "HTTP status 404");
}

// The status has to be judged before the file is touched. Otherwise the body of the 503 could be
// appended to the 1000 kept bytes, or the file emptied, and a later resume would build on damaged
// data or lose its progress.
TEST_F(HttpClientFaultsTest, ProtocolErrorLeavesAResumableFileAlone) {
  auto path = dir.Write("part.bin", big.substr(0, 1000));
  server.SetFault("/big.bin", Fault::Status(503));
  auto request = Fetch(server.Url("/big.bin"));
  request->SetBodyFileResume(path).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::ProtocolError);
  EXPECT_TRUE(SameBytes(ReadFile(path), big.substr(0, 1000)));
}

// The port is one on which nothing listens. No status line ever arrives, so the response code
// stays 0, which tells this case from an error answered by a server.
TEST_F(HttpClientFaultsTest, ConnectionRefusedIsConnectionError) {
  int port = testing_support::FreeLoopbackPort();
  auto request = Fetch("http://127.0.0.1:" + std::to_string(port) + "/small.txt");
  request->Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_NE(request->Error().find("connect"), std::string::npos) << request->Error();
  EXPECT_EQ(request->ResponseCode(), 0);
}

// The client must refuse this scheme and not read the local file, so a URL from outside cannot
// turn a download into a file read.
TEST_F(HttpClientFaultsTest, UnsupportedSchemeIsConnectionError) {
  auto request = Fetch("file:///etc/hostname");
  request->Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_TRUE(request->Body().empty());
}

// The length is right, so the transfer itself has nothing to object to. The digest is taken over
// the bytes as received: it matches the file on disk and differs from that of the served original.
// A caller who needs intact data must therefore compare the digest with an expected value; Success
// alone does not prove it.
TEST_F(HttpClientFaultsTest, CorruptedBytesArriveAsSuccessButTheDigestTellsThem) {
  Fault fault;
  fault.corruptAt = 12345;
  server.SetFault("/big.bin", fault);
  auto request = Fetch(server.Url("/big.bin"));
  request->SetBodyFile(dir / "big.bin").SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success);
  std::string got = ReadFile(dir / "big.bin");
  ASSERT_EQ(got.size(), big.size());
  EXPECT_NE(got[12345], big[12345]);
  EXPECT_EQ(request->Sha256(), Sha256Of(got));
  EXPECT_NE(request->Sha256(), Sha256Of(big));
}

TEST_F(HttpClientFaultsTest, TimeOutFailsADelayedAnswerWithinItsBound) {
  server.SetFault("/small.txt", Fault::Delay(20000));
  auto request = HttpRequest::Get(server.Url("/small.txt"));
  request->SetTimeout(1).Send(client);
  // The clock is read after Send, so the measured time can be a little under the one second of the
  // time-out. The lower bound of 900 ms leaves room for that.
  auto start = std::chrono::steady_clock::now();
  // True means that the request has ended, not that it succeeded; the outcome is in Result().
  ASSERT_TRUE(request->WaitBlocking());
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
  EXPECT_GE(waited, 900ms);
  EXPECT_LT(waited, 2100ms);  // the time-out plus the blocking wait's grace
}

// Here nobody blocks on the request, so the time-out has to take effect without WaitBlocking. The
// 4 s limit lies well above the 1 s time-out and well below the 20 s delay, so an answer from the
// server cannot make the test pass.
TEST_F(HttpClientFaultsTest, TimeOutAlsoEndsAPumpedRequest) {
  server.SetFault("/small.txt", Fault::Delay(20000));
  auto request = HttpRequest::Get(server.Url("/small.txt"));
  request->SetTimeout(1).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request, 4000ms));
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
}

// Only the stall limit is set on this request, so it is what ends the transfer. The 4096 bytes
// that came before the silence stay in the file, where a later resume can use them.
TEST_F(HttpClientFaultsTest, StallTimeOutFailsATransferThatStopsSending) {
  server.SetFault("/big.bin", Fault::StallAt(4096));
  auto request = HttpRequest::Get(server.Url("/big.bin"));
  request->SetStallTimeout(1).SetBodyFile(dir / "big.bin").Send(client);
  ASSERT_TRUE(PumpUntilDone(*request, 4000ms));
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_EQ(request->Error(), "stalled: no data for 1 s") << request->Error();
  EXPECT_EQ(request->ReceivedBytes(), 4096u);
  EXPECT_EQ(std::filesystem::file_size(dir / "big.bin"), 4096u);
}

// The server stops after 5000 bytes and keeps the transfer open, which holds the request in a
// steady half-done state that can be checked. Size and status are already known then, while the
// result is still InProgress.
TEST_F(HttpClientFaultsTest, ProgressIsPublishedWhileTheBodyArrives) {
  server.SetFault("/big.bin", Fault::StallAt(5000));
  auto request = HttpRequest::Get(server.Url("/big.bin"));
  request->Send(client);
  auto deadline = std::chrono::steady_clock::now() + 4s;
  // The loop must pump, since the count it watches is published by Pump; without that it would run
  // until the deadline.
  while (request->ReceivedBytes() < 5000 && std::chrono::steady_clock::now() < deadline) {
    client.Pump();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(request->ReceivedBytes(), 5000u);
  EXPECT_EQ(request->ExpectedBytes(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->Result(), HttpResult::InProgress);
}

// With 100000 bytes kept, the client asks for "bytes=100000-" and gets the other 207200.
// ReceivedBytes counts just those, but the digests must cover the kept bytes too, or they could
// not match the hash of the full content.
TEST_F(HttpClientFaultsTest, ResumeAppendsAfterTheKeptBytesAndDigestsTheWholeFile) {
  auto path = dir.Write("big.bin", big.substr(0, 100000));
  auto request = Fetch(server.Url("/big.bin"));
  request->SetBodyFileResume(path).SetDigests(DigestSha256 | DigestMd5).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_EQ(request->ResponseCode(), 206);
  EXPECT_EQ(request->ResumedBytes(), 100000u);
  EXPECT_EQ(request->ReceivedBytes(), big.size() - 100000);
  EXPECT_TRUE(SameBytes(ReadFile(path), big));
  EXPECT_EQ(request->Sha256(), Sha256Of(big));
  EXPECT_EQ(request->Md5(), Md5Of(big));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].range, "bytes=100000-");
}

// Resuming with nothing on disk is not an error: it becomes a normal download from the start, and
// ResumedBytes stays 0. Callers need not check whether a partial file exists.
TEST_F(HttpClientFaultsTest, ResumeOfAMissingFileAsksForTheWholeFile) {
  auto path = dir / "fresh.bin";
  auto request = Fetch(server.Url("/big.bin"));
  request->SetBodyFileResume(path).SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_TRUE(SameBytes(ReadFile(path), big));
  EXPECT_EQ(request->ResumedBytes(), 0u);
  EXPECT_EQ(server.Requests()[0].range, "");
}

// A server may ignore the range and answer 200 with the full body. Appending that would give a
// file of 407200 bytes, so the client has to empty the file, restart the digest and set
// ResumedBytes back to 0, although it did ask for a range.
TEST_F(HttpClientFaultsTest, WholeFileAnswerToARangeRestartsTheFile) {
  Fault fault;
  fault.ignoreRange = true;
  server.SetFault("/big.bin", fault);
  auto path = dir.Write("big.bin", std::string(100000, 'z'));  // not even the right bytes
  auto request = Fetch(server.Url("/big.bin"));
  request->SetBodyFileResume(path).SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->Result(), HttpResult::Success) << request->Error();
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_EQ(request->ResumedBytes(), 0u);
  EXPECT_TRUE(SameBytes(ReadFile(path), big));
  EXPECT_EQ(request->Sha256(), Sha256Of(big));
  EXPECT_EQ(server.Requests()[0].range, "bytes=100000-");
}

TEST_F(HttpClientFaultsTest, AnAbortedDownloadResumesWhereItStopped) {
  Fault fault;
  fault.stallAt = 123457;
  // The fault is used up by the first request, so the second one to the same path is served in
  // full.
  fault.times = 1;
  server.SetFault("/big.bin", fault);
  auto path = dir / "big.bin.part";
  auto first = HttpRequest::Get(server.Url("/big.bin"));
  first->SetBodyFile(path).Send(client);
  auto deadline = std::chrono::steady_clock::now() + 4s;
  while (first->ReceivedBytes() < 123457 && std::chrono::steady_clock::now() < deadline) {
    client.Pump();
    std::this_thread::sleep_for(1ms);
  }
  first->Abort();
  // Abort ends the request for the caller at once, but the network thread may still be at work.
  // Waiting until the client is idle makes sure that nothing writes to the file while it is read
  // here and resumed below.
  ASSERT_TRUE(client.WaitUntilIdle(2000ms));
  ASSERT_TRUE(SameBytes(ReadFile(path), big.substr(0, 123457)));

  auto second = Fetch(server.Url("/big.bin"));
  second->SetBodyFileResume(path).SetDigests(DigestSha256).Send(client);
  ASSERT_TRUE(PumpUntilDone(*second));
  ASSERT_EQ(second->Result(), HttpResult::Success) << second->Error();
  EXPECT_EQ(second->ResumedBytes(), 123457u);
  EXPECT_TRUE(SameBytes(ReadFile(path), big));
  EXPECT_EQ(second->Sha256(), Sha256Of(big));
}

TEST_F(HttpClientFaultsTest, ResumeAtTheWrongPlaceIsRefusedAndStartsTheFileOver) {
  // A server that answers 206 from somewhere else than the kept size must not corrupt the file,
  // nor make every later resume fail the same way: the kept bytes are dropped.
  server.AddFile("/odd.bin", big);
  auto path = dir.Write("odd.bin", big.substr(0, 1000));
  auto request = Fetch(server.Url("/odd.bin"));
  // The header set by hand takes the place of the client's own "bytes=1000-", so the server
  // answers 206 from offset 5 while the file holds 1000 bytes. This is how the test gets a
  // mismatched answer out of a server that handles ranges correctly. With the file emptied, the
  // next resume begins at 0.
  request->SetBodyFileResume(path).SetHeader("Range", "bytes=5-").Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::DataProcessingError);
  EXPECT_NE(request->Error().find("unexpected place"), std::string::npos) << request->Error();
  EXPECT_EQ(ReadFile(path), "");
}

// On Linux /dev/full can be opened, but each write to it fails as if the disk were full. The test
// thus reaches the write error and not the open error, and the message must name the path.
TEST_F(HttpClientFaultsTest, FileWriteFailureIsDataProcessingError) {
  auto request = Fetch(server.Url("/big.bin"));
  request->SetBodyFile("/dev/full").Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::DataProcessingError);
  EXPECT_NE(request->Error().find("cannot write /dev/full"), std::string::npos) << request->Error();
}

// The limit is inclusive. A body of 307200 bytes fails with a limit of 307199 and passes with one
// of 307200. After the failure no partial body is left to read.
TEST_F(HttpClientFaultsTest, MemoryBodyBeyondItsLimitFails) {
  auto request = Fetch(server.Url("/big.bin"));
  request->SetMemoryLimit(big.size() - 1).Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::DataProcessingError);
  EXPECT_NE(request->Error().find("larger than"), std::string::npos) << request->Error();
  EXPECT_TRUE(request->Body().empty());

  auto exact = Fetch(server.Url("/big.bin"));
  exact->SetMemoryLimit(big.size()).Send(client);
  ASSERT_TRUE(PumpUntilDone(*exact));
  EXPECT_EQ(exact->Result(), HttpResult::Success) << exact->Error();
}

// The parent folders do not exist and the client does not create them. The file has to be opened
// before the request goes out, so that a bad path costs no traffic; the empty server log shows
// that order.
TEST_F(HttpClientFaultsTest, UnopenableFileIsDataProcessingErrorWithoutTraffic) {
  auto request = Fetch(server.Url("/big.bin"));
  request->SetBodyFile(dir / "no" / "such" / "folder.bin").Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Result(), HttpResult::DataProcessingError);
  EXPECT_NE(request->Error().find("cannot open"), std::string::npos) << request->Error();
  EXPECT_TRUE(server.Requests().empty());
}

// WaitUntilIdle waits for the network side but publishes nothing, so the request still looks
// untouched although its answer is complete. A single Pump then publishes state and body and runs
// the callback. Code on the pumping thread can rely on a request not changing between two pumps.
TEST_F(HttpClientFaultsTest, StateChangesOnlyWhenPumped) {
  bool called = false;
  auto request = Fetch(server.Url("/small.txt"));
  request->OnComplete([&](HttpRequest&) { called = true; }).Send(client);
  ASSERT_TRUE(client.WaitUntilIdle(5000ms));  // the answer is in, on the network thread
  EXPECT_FALSE(request->IsDone());
  EXPECT_TRUE(request->keepWaiting());
  EXPECT_EQ(request->Result(), HttpResult::InProgress);
  EXPECT_EQ(request->ReceivedBytes(), 0u);
  EXPECT_TRUE(request->Body().empty());
  EXPECT_FALSE(called);
  client.Pump();
  EXPECT_TRUE(request->IsDone());
  EXPECT_FALSE(request->keepWaiting());
  EXPECT_EQ(request->Result(), HttpResult::Success);
  EXPECT_EQ(request->Body(), small);
  EXPECT_TRUE(called);
  EXPECT_EQ(client.ActiveCount(), 0u);
}

// WaitBlocking publishes the result without a pump, but it does not run the callback, which would
// otherwise fire in the middle of the caller's code. The second Pump checks that the callback is
// not run again.
TEST_F(HttpClientFaultsTest, WaitBlockingPublishesAtOnceAndTheCallbackWaitsForPump) {
  int calls = 0;
  auto request = Fetch(server.Url("/small.txt"));
  request->OnComplete([&](HttpRequest& r) {
    ++calls;
    EXPECT_EQ(r.Body(), small);
  });
  request->Send(client);
  ASSERT_TRUE(request->WaitBlocking());
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Body(), small);
  EXPECT_EQ(calls, 0);
  client.Pump();
  client.Pump();
  EXPECT_EQ(calls, 1);
}

// A request that was not sent would have no end to wait for, so the call gives up and leaves the
// request unfinished.
TEST_F(HttpClientFaultsTest, WaitBlockingOnAnUnsentRequestReturnsFalse) {
  auto request = Fetch(server.Url("/small.txt"));
  EXPECT_FALSE(request->WaitBlocking());
  EXPECT_FALSE(request->IsDone());
}

// The second Send is refused with false and must not disturb the transfer already under way; the
// server sees one request.
TEST_F(HttpClientFaultsTest, ARequestIsSentOnlyOnce) {
  auto request = Fetch(server.Url("/small.txt"));
  EXPECT_TRUE(request->Send(client));
  EXPECT_FALSE(request->Send(client));
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(server.CountRequests("/small.txt"), 1u);
}

TEST_F(HttpClientFaultsTest, AbortEndsAtOnceAndStopsWritingTheFile) {
  server.SetFault("/big.bin", Fault::StallAt(8192));
  bool called = false;
  auto path = dir / "big.bin";
  auto request = HttpRequest::Get(server.Url("/big.bin"));
  request->SetBodyFile(path).OnComplete([&](HttpRequest&) { called = true; }).Send(client);
  auto deadline = std::chrono::steady_clock::now() + 4s;
  while (request->ReceivedBytes() < 8192 && std::chrono::steady_clock::now() < deadline) {
    client.Pump();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(request->ReceivedBytes(), 8192u);
  // Abort takes effect without a pump, unlike a normal end. It also drops the callback for good:
  // the Pump below must not call it, so the caller has to do its own cleanup after an abort.
  request->Abort();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_EQ(request->Error(), "request aborted");
  EXPECT_TRUE(client.WaitUntilIdle(2000ms));
  client.Pump();
  EXPECT_FALSE(called);
  EXPECT_EQ(client.ActiveCount(), 0u);
  EXPECT_EQ(std::filesystem::file_size(path), 8192u);
}

TEST_F(HttpClientFaultsTest, DestroyingRunningRequestsIsSafe) {
  server.SetFault("/big.bin", Fault::StallAt(1000));
  bool called = false;
  // The unique_ptr goes out of scope at the end of each pass, which destroys the request while the
  // client still has it in hand. Passes 1 and 3 pause first; passes 0, 2 and 4 destroy it right
  // after Send.
  for (int i = 0; i < 5; ++i) {
    auto request = HttpRequest::Get(server.Url("/big.bin"));
    request->SetBodyFile(dir / ("f" + std::to_string(i))).OnComplete([&](HttpRequest&) { called = true; });
    request->Send(client);
    if (i % 2) std::this_thread::sleep_for(20ms);  // some mid-transfer, some not yet started
  }
  EXPECT_TRUE(client.WaitUntilIdle(2000ms));
  client.Pump();
  EXPECT_FALSE(called);
  EXPECT_EQ(client.ActiveCount(), 0u);
  // The client still works afterwards.
  auto request = Fetch(server.Url("/small.txt"));
  request->Send(client);
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->Body(), small);
}

// All four answers are ready before the one Pump. The first callback destroys all four requests,
// so the client must not touch the finished one after its callback returns, and must skip the
// other three: calls ends at 1, not 4. The callback itself does nothing after the clear, since its
// own request is gone by then.
TEST_F(HttpClientFaultsTest, ACallbackMayDestroyItsOwnRequestAndOthers) {
  std::vector<std::unique_ptr<HttpRequest>> requests;
  int calls = 0;
  for (int i = 0; i < 4; ++i) {
    auto request = Fetch(server.Url("/small.txt"));
    request->OnComplete([&](HttpRequest&) {
      ++calls;
      requests.clear();  // this request and every other
    });
    request->Send(client);
    // Storing the request after Send is in time, because callbacks run in Pump and none happens
    // inside this loop.
    requests.push_back(std::move(request));
  }
  ASSERT_TRUE(client.WaitUntilIdle(5000ms));
  client.Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(requests.empty());
}

// The new request is sent from inside Pump, so the client's list of requests changes while Pump is
// working through it. The pointer is declared outside the callback so that the second request
// outlives it.
TEST_F(HttpClientFaultsTest, ACallbackMaySendTheNextRequest) {
  std::unique_ptr<HttpRequest> second;
  auto first = Fetch(server.Url("/small.txt"));
  first->OnComplete([&](HttpRequest&) {
    second = Fetch(server.Url("/big.bin"));
    second->Send(client);
  });
  first->Send(client);
  ASSERT_TRUE(PumpUntilDone(*first));
  ASSERT_TRUE(second);
  ASSERT_TRUE(PumpUntilDone(*second));
  EXPECT_TRUE(SameBytes(second->Body(), big));
}

// The request outlives its client here. The client's destructor has to end the request and publish
// the result itself, since nobody can pump that client any more. The later Abort must not reach
// for the destroyed client.
TEST_F(HttpClientFaultsTest, DestroyingTheClientEndsItsRunningRequests) {
  server.SetFault("/big.bin", Fault::StallAt(100));
  auto request = HttpRequest::Get(server.Url("/big.bin"));
  {
    HttpClient own;
    request->Send(own);
  }
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
  EXPECT_EQ(request->Error(), "HTTP client shut down");
  request->Abort();  // harmless now
}

// The fault covers two requests, so the results run 503, 503, 200. This also shows that the client
// does not retry on its own: a hidden second try would use up the fault sooner and change the
// sequence.
TEST_F(HttpClientFaultsTest, FailsTheFirstRequestsThenServes) {
  Fault fault;
  fault.status = 503;
  fault.times = 2;
  server.SetFault("/small.txt", fault);
  std::vector<HttpResult> results;
  for (int i = 0; i < 3; ++i) {
    auto request = Fetch(server.Url("/small.txt"));
    request->Send(client);
    EXPECT_TRUE(request->WaitBlocking());
    results.push_back(request->Result());
  }
  EXPECT_EQ(results, (std::vector<HttpResult>{HttpResult::ProtocolError, HttpResult::ProtocolError,
                                              HttpResult::Success}));
}

// The same client is used throughout. A connection left over from before the stop must not spoil
// the request made after the restart, and the failure in between must not stick to the client.
TEST_F(HttpClientFaultsTest, ServerStoppedAndRestartedMidTest) {
  auto before = Fetch(server.Url("/small.txt"));
  before->Send(client);
  ASSERT_TRUE(before->WaitBlocking());
  ASSERT_EQ(before->Result(), HttpResult::Success);

  server.Stop();
  auto during = Fetch(server.Url("/small.txt"));
  during->Send(client);
  ASSERT_TRUE(during->WaitBlocking());
  EXPECT_EQ(during->Result(), HttpResult::ConnectionError);

  server.Restart();
  auto after = Fetch(server.Url("/small.txt"));
  after->Send(client);
  ASSERT_TRUE(after->WaitBlocking());
  EXPECT_EQ(after->Result(), HttpResult::Success) << after->Error();
  EXPECT_EQ(after->Body(), small);
}

TEST_F(HttpClientFaultsTest, ThirtyParallelDownloadsComplete) {
  constexpr int kCount = 30;
  std::vector<std::string> contents;
  for (int i = 0; i < kCount; ++i) {
    // Sizes run from 65536 bytes for file 0 to 184407 for file 29, each with its own seed, so a
    // body delivered to the wrong request shows up in both length and digest.
    contents.push_back(Pattern(64 * 1024 + static_cast<size_t>(i) * 4099, static_cast<uint32_t>(100 + i)));
    server.AddFile("/p/" + std::to_string(i) + ".bin", contents.back());
  }
  Fault together;  // no answer until all thirty are asked at once
  // The server holds its answers until 30 requests are waiting together. A client that ran fewer
  // at a time would get no answer, and the test would fail at the deadline.
  together.gather = kCount;
  server.SetGlobalFault(together);
  std::vector<std::unique_ptr<HttpRequest>> requests;
  for (int i = 0; i < kCount; ++i) {
    auto request = Fetch(server.Url("/p/" + std::to_string(i) + ".bin"));
    request->SetBodyFile(dir / (std::to_string(i) + ".bin")).SetDigests(DigestSha256).Send(client);
    requests.push_back(std::move(request));
  }
  // Nothing has been pumped yet, so all 30 still count as active, however far the network thread
  // has got.
  EXPECT_EQ(client.ActiveCount(), static_cast<size_t>(kCount));
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (client.ActiveCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    client.Pump();
    std::this_thread::sleep_for(1ms);
  }
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(requests[i]->IsDone()) << i;
    EXPECT_EQ(requests[i]->Result(), HttpResult::Success) << i << ": " << requests[i]->Error();
    EXPECT_EQ(requests[i]->Sha256(), Sha256Of(contents[i])) << i;
    EXPECT_TRUE(SameBytes(ReadFile(dir / (std::to_string(i) + ".bin")), contents[i])) << i;
  }
}

}  // namespace
}  // namespace net_test
