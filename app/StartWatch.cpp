#include "StartWatch.h"

#include "Scripts/AOTScripts/AOT_Start.h"
#include "Scripts/AOTScripts/GlobalObject.h"
#include "engine/core/World.h"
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

bool StartWatch::Poll() {
  if (!start_) start_ = FindStart();
  if (!start_) return started_;  // the start component is gone: the logic module moved on
  if (start_->startRoutine()) started_ = true;
  if (start_->slider) view_.Bar(start_->slider->value(), start_->txtProgress ? start_->txtProgress->text : "");
  DeliverSdkMessages();
  windows_.Poll();
  return started_ && start_->startRoutine().IsDone();
}

void StartWatch::DeliverSdkMessages() {
  if (pendingSdk_.empty()) return;
  Vantor::GlobalObject* root = Vantor::GlobalObject::Get();
  if (!root) return;
  for (auto& message : pendingSdk_) root->OnReceivedFromAndroid(message);
  pendingSdk_.clear();
}

int StartWatch::Result() const { return 1; }

std::string StartWatch::Summary(bool ended) const {
  if (!ended) return "time limit reached after " + std::to_string(engine::Time::realtimeSinceStartup()) + " s";
  return "the start-up ended without reaching the logic module's entry";
}
