#pragma once
// A named sample of the performance sampler: code pushes it when a region begins and pops it when
// the region ends. Each thread keeps its own stack of open samples, which a profiler view can read.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ProfileSample : public std::enable_shared_from_this<ProfileSample> {
  struct Key {};

 public:
  static std::shared_ptr<ProfileSample> Create(std::string name);
  ProfileSample(Key, std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void Push() const;
  // Pops this sample; a pop that does not match the newest open sample logs an error and leaves
  // the stack as it was.
  void Pop() const;

  // The open samples of the calling thread, oldest first. The stack keeps them alive while open.
  static const std::vector<std::shared_ptr<const ProfileSample>>& OpenSamples();

 private:
  std::string name_;
};

}  // namespace engine
