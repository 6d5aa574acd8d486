// A routine awaits an HTTP request as a wait object on the real frame loop: it resumes in the
// frame after the client's pump published the answer, and destroying its host mid-transfer
// disposes the request safely.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/player/Player.h"
#include "engine/routine/Routine.h"
#include "support/EngineTest.h"
#include "support/FaultServer.h"

namespace {

using engine::Ref;
using engine::Routine;
using engine::SceneObject;
using engine::net::HttpClient;
using engine::net::HttpRequest;
using engine::net::HttpResult;
using namespace std::chrono_literals;

class Fetcher : public engine::Component {
 public:
  HttpClient* client = nullptr;
  bool resumed = false;
  HttpResult result = HttpResult::InProgress;
  std::string body;
};

Routine Fetch(Fetcher* self, std::string url) {
  auto request = HttpRequest::Get(url);
  request->SetTimeout(10).Send(*self->client);
  co_await *request;
  self->resumed = true;
  self->result = request->Result();
  self->body = request->Body();
}

class HttpRequestRoutineTest : public testing_support::EngineTest {
 protected:
  HttpRequestRoutineTest() {
    server.AddFile("/a.txt", "routine body");
    server.AddFile("/big.bin", std::string(100000, 'b'));
    server.Start();
    pump = engine::Player::AddPump([this] { client.Pump(); });
    object = SceneObject::Create("fetcher");
    fetcher = object->Attach<Fetcher>();
    fetcher->client = &client;
  }
  ~HttpRequestRoutineTest() override { engine::Player::RemovePump(pump); }

  // Frames on the virtual clock, with a short real pause so the network thread gets on.
  bool FramesUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Step();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  testing_support::FaultServer server;
  HttpClient client;
  int pump = 0;
  Ref<SceneObject> object;
  Ref<Fetcher> fetcher;
};

TEST_F(HttpRequestRoutineTest, RoutineResumesOnceTheAnswerIsPublished) {
  fetcher->StartRoutine(Fetch(fetcher.get(), server.Url("/a.txt")));
  EXPECT_FALSE(fetcher->resumed);
  ASSERT_TRUE(client.WaitUntilIdle(5000ms));
  EXPECT_FALSE(fetcher->resumed);  // answered on the network thread, not yet published
  ASSERT_TRUE(FramesUntil([&] { return fetcher->resumed; }));
  EXPECT_EQ(fetcher->result, HttpResult::Success);
  EXPECT_EQ(fetcher->body, "routine body");
}

TEST_F(HttpRequestRoutineTest, DestroyingTheHostDisposesTheRunningRequest) {
  testing_support::Fault stall;
  stall.stallAt = 100;
  server.SetFault("/big.bin", stall);
  fetcher->StartRoutine(Fetch(fetcher.get(), server.Url("/big.bin")));
  Step();
  EXPECT_EQ(client.ActiveCount(), 1u);
  engine::DestroyNow(object);
  EXPECT_TRUE(client.WaitUntilIdle(2000ms));
  Step();
  EXPECT_EQ(client.ActiveCount(), 0u);
}

}  // namespace
