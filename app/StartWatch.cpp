/*
 * Follows the start-up from outside by reading engine state before each frame: the start routine,
 * the bar's widgets and the count of static method invocations. Poll drives the rest. Until the
 * entry has run, the end of the start routine decides when the start-up is over; afterwards
 * Settled does. Result and Summary read what Poll has gathered.
 */
#include "StartWatch.h"

#include <fmt/format.h>
#include <unistd.h>

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/AOTScripts/GlobalObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/World.h"
#include "engine/hotupdate/StaticMethod.h"
#include "engine/net/HttpRequest.h"
#include "engine/player/Time.h"

namespace {

// An empty result is normal while the scene has no start component yet; Poll then searches again
// before the next frame.
engine::Ref<Vantor::AOT_Start> FindStart() {
  engine::Scene& scene = engine::World::Get().activeScene();
  for (size_t i = 0; i < scene.rootCount(); ++i)
    if (auto start = scene.root(i).FindInChildren<Vantor::AOT_Start>(true)) return start;
  return {};
}

}  // namespace

StartWatch::StartWatch(const PlayerOptions& options, TerminalView& view)
    : options_(options), view_(view), windows_(view, options.yes, STDIN_FILENO), pendingSdk_(options.sdkMessages) {}

bool StartWatch::EntryRan() const { return engine::hotupdate::StaticMethod::InvocationCount() > 0; }

// Valid only once entryTime_ is set, which Poll ensures. With the entry at 12 s and the start
// scene still active, this turns true just after 17 s.
bool StartWatch::Settled() const {
  if (engine::Scenes::activeSceneName() != options_.scene) return true;
  return engine::Time::realtimeSinceStartup() - entryTime_ > 5.0;
}

bool StartWatch::Poll() {
  DeliverSdkMessages();
  // A negative time means the entry has not been noticed yet, so time and frame are recorded only
  // once.
  if (EntryRan() && entryTime_ < 0) {
    entryTime_ = engine::Time::realtimeSinceStartup();
    entryFrame_ = engine::Time::frameCount();
  }
  if (!start_ && entryTime_ < 0) start_ = FindStart();
  ShowBar();  // before the prompter paces a window: a step left behind resets the pace
  windows_.Poll();
  if (entryTime_ >= 0) return Settled();
  // False as long as no start routine has been seen, so the loop keeps waiting for the component
  // to appear; true if it vanished after its routine had started.
  if (!start_) return started_;  // the start component is gone
  if (start_->startRoutine()) started_ = true;
  return started_ && start_->startRoutine().IsDone();
}

void StartWatch::ShowBar() {
  if (!start_) return;
  const std::string text = start_->txtProgress ? start_->txtProgress->text : "";
  FollowStage(text);
  if (start_->slider) view_.Bar(start_->slider->value(), text);
}

// The bar's text names the step ("正在校验资源版本...", the download's line, "正在进入游戏"); its
// figures change within a step, a download retried again and again included, so they do not count.
void StartWatch::FollowStage(const std::string& barText) {
  std::string stage;
  // "3/40 files" and "4/40 files" both become "/ files" and so count as one step.
  for (char c : PlainText(barText))
    if (c < '0' || c > '9') stage += c;
  if (stage == stage_) return;
  stage_ = std::move(stage);
  windows_.StartUpMovedOn();
}

void StartWatch::DeliverSdkMessages() {
  if (pendingSdk_.empty()) return;
  Vantor::GlobalObject* root = Vantor::GlobalObject::Get();
  // The messages stay queued until the root object exists, and the clear below ensures that each
  // is delivered once.
  if (!root) return;
  for (auto& message : pendingSdk_) root->OnReceivedFromAndroid(message);
  pendingSdk_.clear();
}

int StartWatch::Result(bool ended) const {
  if (EntryRan()) return 0;
  return ended ? 1 : 3;
}

std::string StartWatch::Summary(bool ended) const {
  const uint64_t fetched = engine::net::HttpRequest::ReceivedBytesOfAllRequests();
  // For example, 1572864 bytes are shown as 1.5 MiB.
  const std::string bytes = fmt::format("downloaded {} bytes ({:.1f} MiB) over HTTP, version files, digests and manifests included",
                                        fetched, double(fetched) / (1024.0 * 1024.0));
  if (EntryRan()) {
    auto line = fmt::format("entry reached after {:.3f} s; {}", entryTime_, bytes);
    if (options_.reportFrames) line += fmt::format("\nentry reached in frame {}", entryFrame_);
    return line;
  }
  if (!ended) return fmt::format("time limit reached after {:.3f} s without reaching the entry; {}", engine::Time::realtimeSinceStartup(), bytes);
  return "the start-up ended without reaching the logic module's entry; " + bytes;
}
