/*
 * Checks a marker that pushes a named sample onto the engine's list of open profile samples and
 * pops it again, either through Begin and End or through the scope object returned by Auto. A
 * marker built without a name accepts the same calls but touches neither the samples nor the log.
 */
#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/QV_ProfilerMarker.h"
#include "support/EngineTest.h"

using namespace engine;
using Pelmo::Framework::Util::QV_ProfilerMarker;
using testing_support::EngineTest;

namespace {

class QV_ProfilerMarkerTest : public EngineTest {};

TEST_F(QV_ProfilerMarkerTest, BeginAndEndPushAndPopTheNamedSample) {
  QV_ProfilerMarker marker("FishUpdate");
  marker.Begin();
  ASSERT_EQ(ProfileSample::OpenSamples().size(), 1u);
  EXPECT_EQ(ProfileSample::OpenSamples().back()->name(), "FishUpdate");
  marker.End();
  EXPECT_TRUE(ProfileSample::OpenSamples().empty());
}

TEST_F(QV_ProfilerMarkerTest, AutoScopePopsWhenTheScopeEnds) {
  QV_ProfilerMarker marker("Draw");
  {
    auto scope = marker.Auto();
    EXPECT_EQ(ProfileSample::OpenSamples().size(), 1u);
    // Popping by hand leaves the scope's destructor nothing to do; the empty log after the block
    // shows that it tried no second pop.
    scope.Dispose();
    EXPECT_TRUE(ProfileSample::OpenSamples().empty());
  }
  EXPECT_TRUE(log.lines().empty());  // no second pop at the end of the scope
  {
    auto scope = marker.Auto();
  }
  EXPECT_TRUE(ProfileSample::OpenSamples().empty());
}

TEST_F(QV_ProfilerMarkerTest, AMarkerWithoutASampleDoesNothing) {
  QV_ProfilerMarker marker;
  EXPECT_FALSE(marker.HasSample());
  marker.Begin();
  { auto scope = marker.Auto(); }
  marker.End();
  EXPECT_TRUE(ProfileSample::OpenSamples().empty());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
