/*
 * Checks that a frame of the engine loop publishes finished requests of the shared HTTP client,
 * with no Pump call by the test. Waiting for the client to go idle first means that a single Step
 * must be enough.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "support/EngineTest.h"
#include "support/FaultServer.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class SharedClientPumpTest : public EngineTest {};

TEST_F(SharedClientPumpTest, TheFrameLoopPublishesRequestsOfTheSharedClient) {
  testing_support::FaultServer server;
  server.AddFile("/probe.txt", "ok");
  server.Start();
  auto request = net::HttpRequest::Head(server.Url("/probe.txt"));
  request->SetTimeout(5);
  // Send without an argument uses the shared client.
  ASSERT_TRUE(request->Send());
  net::HttpClient::Shared().WaitUntilIdle(std::chrono::seconds(5));
  EXPECT_FALSE(request->IsDone());  // finished on the network thread, not yet published
  Step();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Result(), net::HttpResult::Success);
}

}  // namespace
