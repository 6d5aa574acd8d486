/*
 * Checks the components that make an effect follow a bone, one at a time or in pairs through a
 * manager. On the first frame a follower fixes the effect's pose relative to the bone, either by
 * making the effect a child of the bone or by placing a proxy under the bone and copying the
 * proxy's pose to the effect in later frames. Tests therefore step once, move the bone, and step
 * again before they compare. The fixtures build the bones and effects as plain scene objects, and
 * the last test builds them from a template.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/scene/QV_FishEffFollow.h"
#include "effects/scene/QV_FishEffFollowManager.h"
#include "effects/scene/QV_FishEffFollowNew.h"
#include "engine/core/ObjectCopy.h"
#include "engine/core/Template.h"
#include "support/EngineTest.h"
#include "support/VectorExpect.h"

using namespace engine;
using testing_support::ExpectNear;
using testing_support::ExpectSameRotation;
using testing_support::EngineTest;

namespace {

// The bone is shifted, turned and scaled at once, so that applying these in the wrong order gives
// a pose the tests can tell from the right one.
class FollowTest : public EngineTest {
 protected:
  // A bone at (10, 0, 0) turned 90 degrees about y, scaled 2, and an effect at (10, 0, 5) turned 30
  // degrees about z.
  FollowTest() {
    bone = SceneObject::Create("bone");
    bone->transform().localPosition = {10, 0, 0};
    bone->transform().SetLocalEulerAngles({0, 90, 0});
    bone->transform().localScale = {2, 2, 2};
    effect = SceneObject::Create("effect");
    effect->transform().localPosition = {10, 0, 5};
    effect->transform().SetLocalEulerAngles({0, 0, 30});
  }
  // Changes position, rotation and scale together: up by 3, from 90 to 180 degrees about y, and
  // from scale 2 to 4.
  void MoveBone() {
    bone->transform().localPosition = {10, 3, 0};
    bone->transform().SetLocalEulerAngles({0, 180, 0});
    bone->transform().localScale = {4, 4, 4};
  }
  Ref<SceneObject> bone, effect;
};

// One setting of the follower's three flags. move makes the effect a child of the bone instead of
// using a proxy, keepPosSame drops the offset, and resRotation takes over the bone's rotation.
struct FlagCase {
  bool move, keepPosSame, resRotation;
};

class FollowFlags : public FollowTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FollowFlags, TheEffectKeepsItsOffsetOrSnapsToTheBoneAsAsked) {
  const FlagCase flags = GetParam();
  auto follow = effect->Attach<QV_FishEffFollow>();
  follow->FollowRoot = Ref<Transform>(&bone->transform());
  follow->bMove = flags.move;
  follow->bKeepPosSame = flags.keepPosSame;
  follow->bResRotation = flags.resRotation;
  // Fixes the relation while the bone is still in its first pose. Moving the bone before this step
  // would fix a different offset.
  Step();
  MoveBone();
  Step();

  // The pose relative to the bone, as fixed on the first frame: the offset (0, 0, 5) in world space
  // is (-2.5, 0, 0) in the bone's scaled, turned space; or the bone's origin and rotation.
  const Vector3 local = flags.keepPosSame ? Vector3{} : Vector3{-2.5f, 0, 0};
  // When the rotation is kept, the local rotation is the inverse of the bone's 90 degree turn
  // followed by the effect's own 30 degrees about z.
  const Quaternion localRot = flags.resRotation ? Quaternion::Identity()
                                                : Quaternion::FromEuler({0, -90, 0}) * Quaternion::FromEuler({0, 0, 30});
  const Transform& b = bone->transform();
  // With the offset kept, (-2.5, 0, 0) scaled by 4 is (-10, 0, 0), which the 180 degree turn makes
  // (10, 0, 0), so the effect lands at (20, 3, 0). When snapped it lands on the bone at (10, 3,
  // 0).
  ExpectNear(effect->transform().position(), b.position() + b.rotation().Rotate(local.Scaled(b.lossyScale())));
  ExpectSameRotation(effect->transform().rotation(), b.rotation() * localRot);
  // The effect is either a child of the bone or has a proxy there, never both. A child keeps its
  // world size of 1 when attached under scale 2, which makes its local scale 0.5, so growth of the
  // bone to 4 brings it to 2.
  EXPECT_EQ(effect->parent() == bone.get(), flags.move);
  EXPECT_EQ(follow->temp != nullptr, !flags.move);
  if (!flags.move) {
    EXPECT_EQ(follow->temp->name(), "effect_temp");
    EXPECT_EQ(follow->temp->parent(), bone.get());
  }
  // Only a moved effect grows with the bone (from 2 to 4).
  ExpectNear(effect->transform().lossyScale(), flags.move ? Vector3{2, 2, 2} : Vector3{1, 1, 1});
}

// All eight combinations of the three flags, since the position and rotation flags must work the
// same with a child and with a proxy.
INSTANTIATE_TEST_SUITE_P(Flags, FollowFlags,
                         ::testing::Values(FlagCase{false, false, false}, FlagCase{false, true, false},
                                           FlagCase{false, false, true}, FlagCase{false, true, true},
                                           FlagCase{true, false, false}, FlagCase{true, true, false},
                                           FlagCase{true, false, true}, FlagCase{true, true, true}));

// FollowRoot is left unset. The bone exists in the scene, so its child count of 0 shows that no
// proxy was put anywhere under it.
TEST_F(FollowTest, WithoutABoneNothingHappens) {
  auto follow = effect->Attach<QV_FishEffFollow>();
  Frames(2);
  EXPECT_EQ(follow->temp, nullptr);
  ExpectNear(effect->transform().position(), {10, 0, 5});
  EXPECT_EQ(bone->childCount(), 0u);
}

// The effect is not a child of the bone in this mode, so it outlives the bone and keeps the pose
// of the last copy. The follower must cope with a proxy that has disappeared.
TEST_F(FollowTest, ADestroyedBoneLeavesTheEffectWhereItWas) {
  auto follow = effect->Attach<QV_FishEffFollow>();
  follow->FollowRoot = Ref<Transform>(&bone->transform());
  Step();
  MoveBone();
  Step();
  const Vector3 last = effect->transform().position();
  Destroy(bone);
  Frames(3);
  EXPECT_EQ(follow->temp, nullptr);  // the proxy went with the bone
  ExpectNear(effect->transform().position(), last);
  EXPECT_TRUE(effect->activeSelf());
}

// bMove is read at two moments: on the first frame to build the relation, and later to decide
// whether to copy the proxy's pose. Setting it late stops the copying without attaching the
// effect, which then stays put.
TEST_F(FollowTest, LaterChangesDoNotRebuildTheRelation) {
  auto follow = effect->Attach<QV_FishEffFollow>();
  follow->FollowRoot = Ref<Transform>(&bone->transform());
  Step();
  follow->bMove = true;  // switches the copy off; nothing is moved under the bone
  MoveBone();
  Step();
  ExpectNear(effect->transform().position(), {10, 0, 5});
  EXPECT_EQ(effect->parent(), nullptr);
}

// Moves the bone up by one in every fixed step; the recorder notes the effect's height in each.
class FixedMover : public Component {
 public:
  Ref<SceneObject> bone;
  void OnFixedUpdate() override { bone->transform().localPosition.y += 1; }
};
class FixedRecorder : public Component {
 public:
  Ref<SceneObject> effect;
  std::vector<float> heights;
  void OnFixedUpdate() override { heights.push_back(effect->transform().position().y); }
};

// Runs the mover, a follower of the given type and the recorder through three fixed steps within a
// single frame, and returns the effect's height as seen in each. They are attached in the order in
// which a fixed step has to run them: if the recorder came before the follower, it would note the
// height of the step before.
template <class Follower>
std::vector<float> FixedStepHeights(Ref<SceneObject> bone, Ref<SceneObject> effect, std::function<void(double)> step) {
  auto host = SceneObject::Create("host");
  host->Attach<FixedMover>()->bone = bone;
  auto follow = effect->Attach<Follower>();
  follow->FollowRoot = Ref<Transform>(&bone->transform());
  // Snaps the effect to the bone, so that its height equals the bone's and the recorded numbers
  // can be read directly as steps.
  follow->bKeepPosSame = true;
  auto recorder = host->Attach<FixedRecorder>();
  recorder->effect = effect;
  step(0.001);  // first frame: set-up, no fixed step yet
  step(0.06);   // three fixed steps of 0.02
  return recorder->heights;
}

// The follower copies the pose in the fixed step itself, so the recorder sees the bone's rise of 1
// each time.
TEST_F(FollowTest, TheNewFollowerKeepsUpInEveryFixedStep) {
  auto step = [this](double dt) { Step(dt); };
  EXPECT_EQ(FixedStepHeights<QV_FishEffFollowNew>(bone, effect, step), (std::vector<float>{1, 2, 3}));
}

// Nothing is copied during the fixed steps, so the recorder notes 0 three times. The frame's own
// update then brings the effect up by all three steps at once.
TEST_F(FollowTest, ThePlainFollowerCatchesUpOnlyInTheFrame) {
  auto step = [this](double dt) { Step(dt); };
  EXPECT_EQ(FixedStepHeights<QV_FishEffFollow>(bone, effect, step), (std::vector<float>{0, 0, 0}));
  EXPECT_FLOAT_EQ(effect->transform().position().y, 3.0f);
}

class FollowManagerTest : public EngineTest {
 protected:
  Ref<Transform> Make(const char* name, Vector3 position) {
    auto object = SceneObject::Create(name);
    object->transform().localPosition = position;
    return Ref<Transform>(&object->transform());
  }
};

// The shorter list sets the number of pairs, here 2. The message says that the numbers of effects
// and bones do not match; it is written at info level and not repeated in later frames.
TEST_F(FollowManagerTest, ThreeEffectsAndTwoBonesFollowInPairsAndTheThirdStays) {
  auto manager = SceneObject::Create("manager")->Attach<QV_FishEffFollowManager>();
  auto bone0 = Make("bone0", {0, 0, 0}), bone1 = Make("bone1", {100, 0, 0});
  auto fx0 = Make("fx0", {1, 0, 0}), fx1 = Make("fx1", {101, 0, 0}), fx2 = Make("fx2", {7, 7, 7});
  manager->FollowRoots = {bone0, bone1};
  manager->FollowTrans = {fx0, fx1, fx2};
  Step();
  EXPECT_EQ(log.Count("跟随特效与骨骼数量不匹配"), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Info, "跟随特效与骨骼数量不匹配"));
  EXPECT_EQ(manager->FollowCount, 2);
  ASSERT_EQ(manager->FollowTemp.size(), 2u);
  EXPECT_EQ(manager->FollowTemp[1]->sceneObject().name(), "fx1_temp");
  EXPECT_EQ(manager->FollowTemp[1]->sceneObject().parent(), &bone1->sceneObject());

  // fx0 rises with its bone from (1, 0, 0) to (1, 5, 0). fx1 sits 1 to the right of bone1, and
  // half a turn about y puts it 1 to the left, at x = 99.
  bone0->localPosition = {0, 5, 0};
  bone1->SetLocalEulerAngles({0, 180, 0});
  Frames(2);
  ExpectNear(fx0->position(), {1, 5, 0});
  ExpectNear(fx1->position(), {99, 0, 0});
  ExpectNear(fx2->position(), {7, 7, 7});
  EXPECT_EQ(log.Count("跟随特效与骨骼数量不匹配"), 1u);
}

TEST_F(FollowManagerTest, MovedEffectsBecomeChildrenAndSnapWhenAsked) {
  auto manager = SceneObject::Create("manager")->Attach<QV_FishEffFollowManager>();
  auto bone = Make("bone", {3, 0, 0});
  bone->SetLocalEulerAngles({0, 0, 90});
  auto fx = Make("fx", {9, 9, 9});
  manager->FollowRoots = {bone};
  manager->FollowTrans = {fx};
  manager->bMove = manager->bKeepPosSame = manager->bResRotation = true;
  Step();
  EXPECT_FALSE(log.Has("跟随特效与骨骼数量不匹配"));
  EXPECT_EQ(fx->parent(), bone.get());
  ExpectNear(fx->position(), {3, 0, 0});
  ExpectNear(fx->eulerAngles(), {0, 0, 90}, 1e-3f);
  ASSERT_EQ(manager->FollowTemp.size(), 1u);
  // With bMove set there is no proxy, and the list holds the effect itself in its place.
  EXPECT_EQ(manager->FollowTemp[0], fx);
}

TEST_F(FollowManagerTest, GoneBonesAndEffectsAreSkipped) {
  auto manager = SceneObject::Create("manager")->Attach<QV_FishEffFollowManager>();
  auto bone0 = Make("bone0", {0, 0, 0}), bone1 = Make("bone1", {10, 0, 0}), bone2 = Make("bone2", {20, 0, 0});
  auto fx0 = Make("fx0", {0, 1, 0}), fx1 = Make("fx1", {10, 1, 0});
  manager->FollowRoots = {bone0, bone1, bone2};
  // The unset entry still takes up a slot, so the list of proxies keeps the same indices as the
  // two input lists: slot 1 is null and fx1 is paired with bone2 in slot 2.
  manager->FollowTrans = {fx0, Ref<Transform>(), fx1};  // an unset effect in the middle
  Step();
  ASSERT_EQ(manager->FollowTemp.size(), 3u);
  EXPECT_EQ(manager->FollowTemp[1], nullptr);
  // Removes the bone of one pair and the effect of another. The frames that follow must pass over
  // both pairs; fx0 stays where it was last placed, and its slot reads null because the proxy went
  // with the bone.
  Destroy(Ref<SceneObject>(&bone0->sceneObject()));
  DestroyNow(Ref<SceneObject>(&fx1->sceneObject()));
  bone2->localPosition = {20, 4, 0};
  Frames(2);
  ExpectNear(fx0->position(), {0, 1, 0});
  EXPECT_EQ(manager->FollowTemp[0], nullptr);
}

// Hiding and showing go through the whole list of effects and not through the pairs, so fx1, which
// has no bone, is switched as well.
TEST_F(FollowManagerTest, HideAndShowSwitchEveryListedEffect) {
  auto manager = SceneObject::Create("manager")->Attach<QV_FishEffFollowManager>();
  auto bone = Make("bone", {});
  auto fx0 = Make("fx0", {}), fx1 = Make("fx1", {});
  manager->FollowRoots = {bone};
  manager->FollowTrans = {fx0, fx1};
  Step();
  manager->Hide();
  EXPECT_FALSE(fx0->sceneObject().activeSelf());
  EXPECT_FALSE(fx1->sceneObject().activeSelf());  // beyond FollowCount too
  manager->Show();
  EXPECT_TRUE(fx0->sceneObject().activeSelf());
  EXPECT_TRUE(fx1->sceneObject().activeSelf());
}

// A fish as the game's templates carry one: the manager pairs its effects with its bones by path.
TEST_F(FollowManagerTest, AManagerFromATemplateAndItsCopyFollowTheirOwnBones) {
  const auto tree = nlohmann::json::parse(R"({"name": "fish", "children": [
    {"name": "bone0", "position": [0, 0, 0]},
    {"name": "bone1", "position": [100, 0, 0]},
    {"name": "fx0", "position": [1, 0, 0]},
    {"name": "fx1", "position": [101, 0, 0]},
    {"name": "manager", "components": [{"type": "QV_FishEffFollowManager", "fields": {
      "FollowRoots": ["bone0", "bone1"], "FollowTrans": ["fx0", "fx1"]}}]}]})");
  Template fish("fish", tree);
  Ref<SceneObject> spawned = fish.Spawn();
  ASSERT_TRUE(spawned);
  // Copied before any frame has run, so neither manager has built its proxies yet and each one
  // builds its own in the step below.
  Ref<SceneObject> copied = ObjectCopy::Spawn(*spawned);
  ASSERT_TRUE(copied);
  // Shifts the whole copy before the first step. Bones and effects move together, so the offsets
  // between them are the same as in the original.
  copied->transform().localPosition = {0, 0, 50};
  Step();
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
  for (const Ref<SceneObject>& root : {spawned, copied}) {
    SCOPED_TRACE(root == copied ? "copy" : "template");
    auto manager = root->FindChild("manager")->Find<QV_FishEffFollowManager>();
    ASSERT_EQ(manager->FollowTrans.size(), 2u);
    // The copy's lists must point into the copy. If they still named the original's bones, the
    // copied effects would follow the wrong fish.
    EXPECT_EQ(manager->FollowRoots[1], Ref<Transform>(&root->FindChild("bone1")->transform()));
    EXPECT_EQ(manager->FollowTrans[0], Ref<Transform>(&root->FindChild("fx0")->transform()));
    EXPECT_EQ(manager->FollowCount, 2);
    ASSERT_EQ(manager->FollowTemp.size(), 2u);
    EXPECT_EQ(manager->FollowTemp[1]->sceneObject().parent(), root->FindChild("bone1"));
    // Poses are compared relative to the root, which is the origin for the spawned fish and (0, 0,
    // 50) for the copy.
    const Vector3 base = root->transform().localPosition;
    root->FindChild("bone0")->transform().localPosition = {0, 5, 0};
    Frames(2);
    ExpectNear(root->FindChild("fx0")->transform().position(), base + Vector3{1, 5, 0});
    ExpectNear(root->FindChild("fx1")->transform().position(), base + Vector3{101, 0, 0});
  }
}

}  // namespace
