#pragma once
// An event with listeners that can be added, removed by the id Add gave, cleared, and invoked.
// Listeners run in the order they were added; one may remove itself (or others) while it runs.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  int Add(Listener listener) {
    int id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
  }
  void Remove(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAll() { listeners_.clear(); }
  size_t count() const { return listeners_.size(); }

  void Invoke(Args... args) const {
    auto listeners = listeners_;  // a listener may change the list
    for (auto& e : listeners) e.listener(args...);
  }

 private:
  struct Entry {
    int id;
    Listener listener;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

}  // namespace engine
