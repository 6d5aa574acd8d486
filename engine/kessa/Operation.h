#pragma once
// Base of the package manager's asynchronous operations (set-up, version request, manifest update,
// cache clean-up). A routine can wait on one; the manager's per-frame update advances it on the main
// thread until it has succeeded or failed. A failure carries an error text.
#include <memory>
#include <string>

#include "engine/kessa/OpStatus.h"
#include "engine/routine/WaitObject.h"

namespace kessa {

class Operation : public engine::WaitObject {
 public:
  ~Operation() override = default;

  OpStatus status() const { return status_; }
  bool isDone() const { return status_ == OpStatus::Succeeded || status_ == OpStatus::Failed; }
  bool succeeded() const { return status_ == OpStatus::Succeeded; }
  float progress() const { return isDone() ? 1.0f : progress_; }
  const std::string& error() const { return error_; }
  bool keepWaiting() override { return !isDone(); }

  // Registers a started operation with the frame update. An operation that ended inside its
  // start is not kept.
  static void Run(const std::shared_ptr<Operation>& operation);
  // Advances every running operation once; the manager's frame update calls it.
  static void StepAll();
  static void DropAll();
  static size_t runningCount();

  // Operations that ended in their start: a success, or a failure whose error is logged.
  static std::shared_ptr<Operation> Succeeded();
  static std::shared_ptr<Operation> Failed(std::string error);

 protected:
  Operation() = default;
  // Once per frame while processing.
  virtual void Step() {}
  void MarkProcessing() { status_ = OpStatus::Processing; }
  void Succeed();
  // Logs the error once, as an error of the manager, and ends the operation.
  void Fail(std::string error);
  void SetProgress(float progress) { progress_ = progress; }

 private:
  OpStatus status_ = OpStatus::None;
  float progress_ = 0;
  std::string error_;
};

}  // namespace kessa
