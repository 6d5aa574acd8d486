/*
 * Keeps the list of running operations and moves each through its states. Run marks an operation
 * as processing and lists it, StepAll steps the list and drops what has ended, and Succeed or Fail
 * ends an operation for good. The list has no lock, so all of this belongs on one thread.
 */
#include "engine/kessa/Operation.h"

#include <vector>

#include "engine/kessa/ManagerLog.h"

namespace kessa {
namespace {

// Never destroyed, as the manager's state: a running operation's teardown may log or touch a package.
std::vector<std::shared_ptr<Operation>>& Running() {
  static auto* running = new std::vector<std::shared_ptr<Operation>>;
  return *running;
}

// Ends in its constructor, so a routine that waits on it goes on at once and Run would ignore it.
class EndedOperation final : public Operation {
 public:
  explicit EndedOperation(std::string error) {
    if (error.empty()) {
      Succeed();
      return;
    }
    Fail(std::move(error));
  }
};

}  // namespace

std::shared_ptr<Operation> Operation::Succeeded() { return std::make_shared<EndedOperation>(""); }

std::shared_ptr<Operation> Operation::Failed(std::string error) {
  // An empty text would make EndedOperation a success.
  if (error.empty()) error = "the operation failed";
  return std::make_shared<EndedOperation>(std::move(error));
}

void Operation::Run(const std::shared_ptr<Operation>& operation) {
  if (!operation || operation->isDone()) return;
  operation->MarkProcessing();
  Running().push_back(operation);
}

void Operation::StepAll() {
  // The copy keeps the loop valid when the list grows; an operation added during this round gets
  // its first step in the next.
  auto running = Running();  // a step may start further operations
  for (auto& operation : running) {
    if (!operation->isDone()) operation->Step();
  }
  std::erase_if(Running(), [](const std::shared_ptr<Operation>& op) { return op->isDone(); });
}

void Operation::DropAll() { Running().clear(); }

size_t Operation::runningCount() { return Running().size(); }

void Operation::Succeed() {
  if (isDone()) return;
  progress_ = 1;
  status_ = OpStatus::Succeeded;
}

void Operation::Fail(std::string error) {
  // The first ending wins: a later Fail neither changes the state nor logs.
  if (isDone()) return;
  ManagerLog::Error(error);
  error_ = std::move(error);
  status_ = OpStatus::Failed;
}

}  // namespace kessa
