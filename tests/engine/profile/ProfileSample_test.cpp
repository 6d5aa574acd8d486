/*
 * Tests the per-thread stack of open profile samples. Push adds a sample to the calling thread's
 * stack and Pop removes it only if it is the newest, so samples must close in reverse order of
 * opening. While open, a sample is kept alive by the stack itself.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/profile/ProfileSample.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class ProfileSampleTest : public EngineTest {};

TEST_F(ProfileSampleTest, PushAndPopNestOnTheCallingThreadsStack) {
  auto outer = ProfileSample::Create("outer");
  auto inner = ProfileSample::Create("inner");
  outer->Push();
  inner->Push();
  ASSERT_EQ(ProfileSample::OpenSamples().size(), 2u);
  EXPECT_EQ(ProfileSample::OpenSamples().back()->name(), "inner");
  // Starts at a value the stack cannot have here, so the zero below proves that the thread ran and
  // wrote it.
  size_t otherThreadOpen = 99;
  std::thread([&] { otherThreadOpen = ProfileSample::OpenSamples().size(); }).join();
  EXPECT_EQ(otherThreadOpen, 0u);
  inner->Pop();
  outer->Pop();
  EXPECT_TRUE(ProfileSample::OpenSamples().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ProfileSampleTest, AnOutOfOrderPopIsRefusedWithAnErrorLine) {
  auto outer = ProfileSample::Create("outer");
  auto inner = ProfileSample::Create("inner");
  outer->Push();
  inner->Push();
  outer->Pop();
  EXPECT_TRUE(log.Has(LogLevel::Error, "profile sample \"outer\" popped but it is not the newest open sample"));
  // The refused pop leaves both samples open, so they can still be closed in the right order.
  EXPECT_EQ(ProfileSample::OpenSamples().size(), 2u);
  inner->Pop();
  outer->Pop();
  EXPECT_TRUE(ProfileSample::OpenSamples().empty());
}

TEST_F(ProfileSampleTest, AnOpenSampleOutlivesItsLastOwner) {
  auto sample = ProfileSample::Create("held");
  sample->Push();
  std::weak_ptr<ProfileSample> watch = sample;
  sample.reset();
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(ProfileSample::OpenSamples().back()->name(), "held");
  ProfileSample::OpenSamples().back()->Pop();
  // The stack held the last strong reference, so this pop frees the sample.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
