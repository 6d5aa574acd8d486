/*
 * Drives BaseAppSetting::UpdateCDNUrl against two local servers that a test can make fail, stall
 * or stop. Each run reads candidate addresses from the built-in text "cdn", probes them in order
 * with a HEAD request when there are several, stores the first that answers in CDN_URL and then
 * reads the hot-fix name. The address and the name are static, so a later run in the same test
 * starts from what the earlier one left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Scripts/Oltrave/Base/BaseAppSetting.h"
#include "Scripts/Oltrave/Base/FilePrefs.h"
#include "engine/io/BuiltinResources.h"
#include "support/EngineTest.h"
#include "support/FaultServer.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;
using testing_support::Fault;
using testing_support::FaultServer;

namespace {

constexpr const char* kProbe = "/CheckNetConnection.txt";

class UpdateCDNUrlTest : public EngineTest {
 protected:
  // Both servers answer the probe path from the start, so a test states only the failure it wants,
  // through SetFault or Stop.
  UpdateCDNUrlTest() {
    for (FaultServer* server : {&a, &b}) {
      server->AddFile(kProbe, "ok");
      server->Start();
    }
  }
  void Cdn(const std::string& text) {
    temp.Write("resources/cdn.txt", text);
    // Tests call Cdn more than once, and without the unload a later run could still get the text
    // loaded for the earlier one.
    BuiltinResources::UnloadUnused();
  }
  // Runs the probe to its end on frames that let real time pass, as the network needs it to.
  bool Probe(double realSeconds = 10) {
    RoutineHandle routine = StartFreeRoutine(BaseAppSetting::UpdateCDNUrl());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    // The deadline turns a routine that hangs into a false result, which the callers assert on,
    // rather than a test that does not end.
    while (!routine.IsDone() && std::chrono::steady_clock::now() < deadline) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return routine.IsDone();
  }
  size_t Probes(FaultServer& server) { return server.CountRequests(kProbe); }

  FaultServer a, b;
};

TEST_F(UpdateCDNUrlTest, OneLineIsTakenAtOnceWithoutAProbeAndTheHotfixNameIsStillRead) {
  FilePrefs::FileSetKeyString("HotfixName", "fix-3");
  Cdn(a.Url());
  RoutineHandle routine = StartFreeRoutine(BaseAppSetting::UpdateCDNUrl());
  EXPECT_TRUE(routine.IsDone());  // no wait at all
  EXPECT_EQ(BaseAppSetting::CDN_URL(), a.Url());
  EXPECT_EQ(BaseAppSetting::hotfixTbName, "fix-3");
  EXPECT_TRUE(log.Has(LogLevel::Info, "[cdn]hotfix git name:fix-3"));
  EXPECT_EQ(Probes(a), 0u);
}

TEST_F(UpdateCDNUrlTest, TheFirstServerThatAnswersWinsAndLaterOnesAreNotAsked) {
  Cdn(a.Url() + "\n" + b.Url());
  ASSERT_TRUE(Probe());
  EXPECT_EQ(BaseAppSetting::CDN_URL(), a.Url());
  ASSERT_EQ(a.Requests().size(), 1u);
  EXPECT_EQ(a.Requests()[0].method, "HEAD");
  EXPECT_EQ(a.Requests()[0].target, kProbe);
  EXPECT_EQ(Probes(b), 0u);
  EXPECT_TRUE(log.lines().empty()) << log.Dump();  // no hot-fix file: nothing logged
  EXPECT_EQ(BaseAppSetting::hotfixTbName, "");
}

// The hot-fix name is read after the probe has answered, and also when no server answered.
TEST_F(UpdateCDNUrlTest, TheHotfixNameIsReadAfterAProbedAddress) {
  FilePrefs::FileSetKeyString("HotfixName", "fix-7");
  Cdn(a.Url() + "\n" + b.Url());
  ASSERT_TRUE(Probe());
  EXPECT_EQ(BaseAppSetting::CDN_URL(), a.Url());
  EXPECT_EQ(Probes(a), 1u);
  EXPECT_EQ(BaseAppSetting::hotfixTbName, "fix-7");
  EXPECT_EQ(log.texts(LogLevel::Info), std::vector<std::string>{"[cdn]hotfix git name:fix-7"});

  // Both the name and the log still hold fix-7 from the first run. Clearing them makes the second
  // half prove a new read, now with both servers stopped.
  BaseAppSetting::hotfixTbName.clear();
  log.Clear();
  a.Stop();
  b.Stop();
  ASSERT_TRUE(Probe());
  EXPECT_EQ(BaseAppSetting::hotfixTbName, "fix-7");
  EXPECT_TRUE(log.Has(LogLevel::Info, "[cdn]hotfix git name:fix-7"));
}

TEST_F(UpdateCDNUrlTest, FailingServersAreSkippedInOrder) {
  struct Case {
    const char* what;
    Fault fault;
  };
  const Case cases[] = {{"HTTP error", Fault::Status(404)}, {"reset", Fault::Reset()}};
  for (const Case& c : cases) {
    // The request logs run on across cases, so they are emptied here to let the counts below start
    // from zero.
    a.ClearLog();
    b.ClearLog();
    a.SetFault(kProbe, c.fault);
    Cdn(a.Url() + "\n\n" + b.Url() + "\n");  // empty lines are skipped
    ASSERT_TRUE(Probe()) << c.what;
    EXPECT_EQ(BaseAppSetting::CDN_URL(), b.Url()) << c.what;
    EXPECT_GE(Probes(a), 1u) << c.what;  // a reset of a reused connection is retried once
    EXPECT_EQ(Probes(b), 1u) << c.what;
  }
}

TEST_F(UpdateCDNUrlTest, WhenNoneAnswersTheAddressKeepsItsValue) {
  // A single line is taken without a probe, so this sets a known address that no server has to
  // answer for.
  Cdn("http://kept.example");
  ASSERT_TRUE(Probe());
  // The two candidates fail in different ways: one answers with an error status, the other is not
  // there to connect to.
  a.SetFault(kProbe, Fault::Status(500));
  b.Stop();
  Cdn(a.Url() + "\n" + b.Url());
  ASSERT_TRUE(Probe());
  EXPECT_EQ(BaseAppSetting::CDN_URL(), "http://kept.example");
  EXPECT_EQ(Probes(a), 1u);
}

TEST_F(UpdateCDNUrlTest, CrlfLineEndsGiveTheSameAddresses) {
  a.SetFault(kProbe, Fault::Status(503));
  // A carriage return left on a line would become part of the address, and the comparison with
  // b.Url() would fail.
  Cdn(a.Url() + "\r\n" + b.Url() + "\r\n");
  ASSERT_TRUE(Probe());
  EXPECT_EQ(BaseAppSetting::CDN_URL(), b.Url());
  EXPECT_EQ(Probes(a), 1u);
  ASSERT_EQ(Probes(b), 1u);
}

TEST_F(UpdateCDNUrlTest, ASilentServerIsGivenUpAfterThreeSeconds) {
  // The delay of 8 s is longer than the 7 s given to Probe below, so waiting for this answer would
  // fail the test.
  a.SetFault(kProbe, Fault::Delay(8000));
  Cdn(a.Url() + "\n" + b.Url());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Probe(7));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(BaseAppSetting::CDN_URL(), b.Url());
  EXPECT_GE(waited, 2.5);
  EXPECT_LT(waited, 6.0);
}

TEST_F(UpdateCDNUrlTest, SplitKeepsEmptyLinesAndDropsOneCarriageReturnPerLine) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"http://a", {"http://a"}},
      {"http://a\n", {"http://a", ""}},
      {"http://a\r", {"http://a"}},
      {"http://a\r\r\nhttp://b", {"http://a\r", "http://b"}},
      {"\n\nx", {"", "", "x"}},
      {" http://a \n", {" http://a ", ""}},  // nothing trimmed but the carriage return
  };
  // N line feeds give N + 1 lines, so "" is one empty line and "\n\nx" is three. Skipping empty
  // lines is left to the probing.
  for (const Case& c : cases) EXPECT_EQ(BaseAppSetting::SplitCdnLines(c.text), c.lines) << c.text;
}

TEST_F(UpdateCDNUrlTest, AMissingResourceIsReportedAndKeepsTheAddress) {
  // Cdn is not called here, so there is no text to read, and the routine must still come to its
  // end.
  ASSERT_TRUE(Probe());
  EXPECT_EQ(BaseAppSetting::CDN_URL(), "");
  EXPECT_TRUE(log.Has(LogLevel::Error, "[cdn]the built-in text \"cdn\" is missing"));
}

}  // namespace
