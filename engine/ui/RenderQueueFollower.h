#pragma once
// What a panel needs of a render-queue follower: the call that makes it re-apply its queue. The
// followers themselves belong to the game; the panel only keeps them in its sort list.
//
// A follower knows every panel whose sort list holds it, so that it leaves all of them when it goes,
// whichever panel its own code names by then: no panel ever keeps a follower past its life.
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Panel;

class RenderQueueFollower {
 public:
  virtual void UpdateSortUI() = 0;

  RenderQueueFollower(const RenderQueueFollower&) = delete;
  RenderQueueFollower& operator=(const RenderQueueFollower&) = delete;

 protected:
  RenderQueueFollower() = default;
  ~RenderQueueFollower() { LeaveSortLists(); }

  // Takes the follower out of the sort list of every panel that holds it. A component follower calls
  // it when it is destroyed, since its memory outlives its destruction until the end of the frame.
  void LeaveSortLists();

 private:
  friend class Panel;
  std::vector<Ref<Panel>> sortLists_;
};

}  // namespace engine
