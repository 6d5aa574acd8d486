/*
 * Drives the engine frame by frame. Step and StepUntil pass a chosen time step, Frame and RunUntil
 * a measured one, and both ways end in RunFrame, which advances Time and then runs the phases in a
 * fixed order. Pumps belong to no Player and stay registered when one is destroyed.
 */
#include "engine/player/Player.h"

#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/Scenes.h"
#include "engine/core/World.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Prefs.h"
#include "engine/player/Time.h"
#include "engine/routine/Scheduler.h"

namespace engine {
namespace {

Player* gCurrent = nullptr;
double gVirtualNow = 0;

struct Pumps {
  std::vector<std::pair<int, std::function<void()>>> list;
  int nextId = 1;
};
Pumps& P() {
  static Pumps pumps;
  return pumps;
}

double RealNow() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
double VirtualNow() { return gVirtualNow; }

// The world goes first, so the destruction handlers its teardown runs still find the scheduler,
// preferences and time as they were.
void ResetEngineState() {
  World::Reset();
  Scheduler::Reset();
  Scenes::Reset();
  BuiltinResources::Reset();
  Prefs::Reset();
  Time::Reset();
}

}  // namespace

Player::Player(ClockKind clock) : clock_(clock) {
  ResetEngineState();
  gVirtualNow = 0;
  // Has to follow the reset, which clears this pointer along with the rest of the time state.
  Time::state().realNow = clock == ClockKind::Real ? &RealNow : &VirtualNow;
  lastReal_ = RealNow();
  Time::state().realNow();  // start the real clock's count from here
  gCurrent = this;
}

Player::~Player() {
  ResetEngineState();
  // Cleared after the teardown, so handlers can still reach the player through Current(); a newer
  // player's pointer is left alone.
  if (gCurrent == this) gCurrent = nullptr;
}

Player* Player::Current() { return gCurrent; }

void Player::Step(double dt) {
  gVirtualNow += dt;
  RunFrame(dt);
}

bool Player::StepUntil(const std::function<bool()>& done, double dt, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Step(dt);
  }
  return done();
}

void Player::Frame() {
  double now = RealNow();
  double dt = now - lastReal_;
  lastReal_ = now;
  RunFrame(dt);
}

bool Player::RunUntil(const std::function<bool()>& done, double fps, double maxSeconds) {
  const double start = RealNow();
  const double frameTime = fps > 0 ? 1.0 / fps : 0;
  while (!done()) {
    const double frameStart = RealNow();
    if (maxSeconds > 0 && frameStart - start >= maxSeconds) return false;
    Frame();
    const double spent = RealNow() - frameStart;
    // At 50 fps a frame has 0.02 s; if it took 0.005 s, the thread sleeps for 0.015 s. A late
    // frame gets no sleep.
    if (frameTime > spent) std::this_thread::sleep_for(std::chrono::duration<double>(frameTime - spent));
  }
  return true;
}

int Player::AddPump(std::function<void()> pump) {
  int id = P().nextId++;
  P().list.emplace_back(id, std::move(pump));
  return id;
}

void Player::RemovePump(int id) {
  std::erase_if(P().list, [id](const auto& p) { return p.first == id; });
}

void Player::RunFrame(double dt) {
  auto& t = Time::state();
  t.frame += 1;
  t.unscaledDelta = dt;
  t.delta = dt * t.scale;
  t.unscaledTime += dt;
  t.time += t.delta;

  // Works on a copy because a pump may add or remove pumps: an added one first runs in the next
  // frame, and a removed one still runs in this one.
  auto pumps = P().list;
  for (auto& [id, pump] : pumps) pump();

  World& world = World::Get();
  Scenes::ProcessPending();
  world.StartNewComponents();
  world.FixedUpdate();
  world.Update();
  world.RunDelayedCalls();
  Scheduler::Get().RunUpdatePhase();
  world.LateUpdate();
  Scheduler::Get().RunEndOfFramePhase();
  world.FlushDestroys();
}

}  // namespace engine
