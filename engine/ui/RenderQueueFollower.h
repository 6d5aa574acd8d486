#pragma once
// What a panel needs of a render-queue follower: the call that makes it re-apply its queue. The
// followers themselves belong to the game; the panel only keeps them in its sort list.
namespace engine {

class RenderQueueFollower {
 public:
  virtual void UpdateSortUI() = 0;

 protected:
  ~RenderQueueFollower() = default;
};

}  // namespace engine
