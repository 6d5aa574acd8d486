/*
 * Checks how a transform combines its local position, rotation and scale with those of its parent.
 * Each test builds one or two scene objects, sets local or world values on them and compares what
 * the accessors give back, within a tolerance. A child reads its world values through its parent,
 * so the order in which a test moves the parent and reads the child matters.
 */
#include <gtest/gtest.h>

#include "support/EngineTest.h"
#include "support/VectorExpect.h"
#include "engine/core/SceneObject.h"

using namespace engine;
using testing_support::ExpectNear;
using testing_support::ExpectSameRotation;
using testing_support::EngineTest;

namespace {

class TransformTest : public EngineTest {};

TEST_F(TransformTest, EulerAnglesOfWorldAndLocalRotation) {
  auto parent = SceneObject::Create("parent");
  auto child = SceneObject::Create("child", *parent);
  parent->transform().SetLocalEulerAngles({0, 90, 0});
  child->transform().SetLocalEulerAngles({0, 30, 0});
  ExpectNear(child->transform().localEulerAngles(), {0, 30, 0}, 1e-3f);
  // World yaw is the parent's 90 plus the child's 30.
  ExpectNear(child->transform().eulerAngles(), {0, 120, 0}, 1e-3f);
  child->transform().SetEulerAngles({0, 270, 0});
  // Setting a world angle solves for the local one: 270 - 90 = 180.
  ExpectNear(child->transform().localEulerAngles(), {0, 180, 0}, 1e-3f);
  child->transform().SetLocalEulerAngles({0, -90, 0});
  // Angles read back from 0 upwards, so -90 comes out as 270.
  ExpectNear(child->transform().localEulerAngles(), {0, 270, 0}, 1e-3f);
}

TEST_F(TransformTest, WorldRotationReadsBackWithTheSignThatWasSet) {
  auto parent = SceneObject::Create("parent");
  parent->transform().SetLocalEulerAngles({10, 200, 30});
  parent->transform().localScale = {2, 2, 2};
  auto child = SceneObject::Create("child", *parent);
  for (Vector3 euler : {Vector3{350, 10, 5}, Vector3{0, 181, 0}, Vector3{45, 300, 170}}) {
    const Quaternion set = Quaternion::FromEuler(euler);
    child->transform().SetRotation(set);
    // q and -q are the same rotation but have a dot product of -1, so comparing without an
    // absolute value also pins the sign.
    EXPECT_GT(Quaternion::Dot(set, child->transform().rotation()), 0.999999f);
    // The parent keeps this rotation for the next round, so the child is then set under a
    // different parent.
    parent->transform().SetRotation(set);
    EXPECT_GT(Quaternion::Dot(set, parent->transform().rotation()), 0.999999f);
  }
}

TEST_F(TransformTest, TransformVectorAppliesScaleAndRotationButNoTranslation) {
  auto parent = SceneObject::Create("parent");
  parent->transform().localPosition = {100, 0, 0};
  parent->transform().localScale = {2, 2, 2};
  parent->transform().SetLocalEulerAngles({0, 90, 0});
  auto child = SceneObject::Create("child", *parent);
  child->transform().localScale = {1, 1, 3};
  // The child's scale makes z 3, the parent's makes it 6, and the 90 degree yaw turns +z into +x.
  ExpectNear(child->transform().TransformVector({0, 0, 1}), {6, 0, 0});
  ExpectNear(child->transform().TransformPoint({0, 0, 1}), {106, 0, 0});
  child->transform().localPosition = {0, 0, 1};
  // A child's own scale does not touch its position: 1 * 2 from the parent's scale, turned to x,
  // plus 100.
  ExpectNear(child->transform().position(), {102, 0, 0});
}

TEST_F(TransformTest, ParentAndUnparentKeepTheWorldPose) {
  auto bone = SceneObject::Create("bone");
  bone->transform().localPosition = {1, 2, 3};
  bone->transform().SetLocalEulerAngles({0, 90, 0});
  bone->transform().localScale = {2, 2, 2};
  auto effect = SceneObject::Create("effect");
  effect->transform().localPosition = {5, 0, 0};
  effect->transform().SetLocalEulerAngles({0, 0, 45});

  // The bone is moved, turned and scaled, so the effect's local values must change for its world
  // pose to stay.
  effect->transform().SetParent(&bone->transform());
  EXPECT_EQ(effect->parent(), bone.get());
  ExpectNear(effect->transform().position(), {5, 0, 0});
  ExpectNear(effect->transform().eulerAngles(), {0, 0, 45}, 1e-3f);
  ExpectNear(effect->transform().lossyScale(), {1, 1, 1});

  bone->transform().localPosition = {1, 12, 3};
  // The bone went up by 10 and the effect follows by the same amount.
  ExpectNear(effect->transform().position(), {5, 10, 0});

  effect->transform().Unparent();
  EXPECT_EQ(effect->parent(), nullptr);
  // Without a parent, local and world values coincide, so the scale must be back at 1 and not at
  // the half it needed under the bone.
  ExpectNear(effect->transform().localPosition, {5, 10, 0});
  ExpectNear(effect->transform().localScale, {1, 1, 1});
}

}  // namespace
