#include "StartWatch.h"

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/AOTScripts/GlobalObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/World.h"
#include "engine/hotupdate/StaticMethod.h"
#include "engine/kessa/DownloadJob.h"
#include <fmt/format.h>
#include "engine/player/Time.h"

namespace {

engine::Ref<Vantor::AOT_Start> FindStart() {
  engine::Scene& scene = engine::World::Get().activeScene();
  for (size_t i = 0; i < scene.rootCount(); ++i)
    if (auto start = scene.root(i).FindInChildren<Vantor::AOT_Start>(true)) return start;
  return {};
}

}  // namespace

StartWatch::StartWatch(const PlayerOptions& options, TerminalView& view)
    : options_(options), view_(view), windows_(view, options.yes), pendingSdk_(options.sdkMessages) {}

bool StartWatch::EntryRan() const { return engine::hotupdate::StaticMethod::InvocationCount() > 0; }

bool StartWatch::Settled() const {
  if (engine::Scenes::activeSceneName() != options_.scene) return true;
  return engine::Time::realtimeSinceStartup() - entryTime_ > 5.0;
}

bool StartWatch::Poll() {
  DeliverSdkMessages();
  windows_.Poll();
  if (EntryRan() && entryTime_ < 0) {
    entryTime_ = engine::Time::realtimeSinceStartup();
    entryFrame_ = engine::Time::frameCount();
  }
  if (entryTime_ >= 0) {
    if (start_ && start_->slider) view_.Bar(start_->slider->value(), start_->txtProgress ? start_->txtProgress->text : "");
    return Settled();
  }
  if (!start_) start_ = FindStart();
  if (!start_) return started_;  // the start component is gone
  if (start_->startRoutine()) started_ = true;
  if (start_->slider) view_.Bar(start_->slider->value(), start_->txtProgress ? start_->txtProgress->text : "");
  return started_ && start_->startRoutine().IsDone();
}

void StartWatch::DeliverSdkMessages() {
  if (pendingSdk_.empty()) return;
  Vantor::GlobalObject* root = Vantor::GlobalObject::Get();
  if (!root) return;
  for (auto& message : pendingSdk_) root->OnReceivedFromAndroid(message);
  pendingSdk_.clear();
}

int StartWatch::Result(bool ended) const {
  if (EntryRan()) return 0;
  return ended ? 1 : 3;
}

std::string StartWatch::Summary(bool ended) const {
  const double megabytes = double(kessa::DownloadJob::ReceivedBytesOfAllJobs()) / (1024.0 * 1024.0);
  const std::string bytes = fmt::format("downloaded {} bytes ({:.1f} MiB)", kessa::DownloadJob::ReceivedBytesOfAllJobs(), megabytes);
  if (EntryRan()) {
    auto line = fmt::format("entry reached after {:.3f} s; {}", entryTime_, bytes);
    if (options_.reportFrames) line += fmt::format("\nentry reached in frame {}", entryFrame_);
    return line;
  }
  if (!ended) return fmt::format("time limit reached after {:.3f} s without reaching the entry; {}", engine::Time::realtimeSinceStartup(), bytes);
  return "the start-up ended without reaching the logic module's entry; " + bytes;
}
