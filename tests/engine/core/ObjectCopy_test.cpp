#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/ObjectCopy.h"
#include "engine/core/SceneObject.h"
#include "support/EngineTest.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

class Holder : public Component {
 public:
  int stored = 0;
  int notStored = 0;
  Ref<SceneObject> target;
  Ref<Holder> peer;
  std::vector<Ref<SceneObject>> targets;
  std::vector<std::string>* trace = nullptr;
  // What the wake handler saw: the fields are filled before any handler runs.
  int storedAtWake = -1;

 protected:
  void OnWake() override { storedAtWake = stored; }
};

// Adds nothing of its own; it exists so that searches for Holder have a subtype to match.
class Sub : public Holder {};
// Not known to the registry, so Spawn leaves it out of the copy while the other components are
// still copied.
class Unregistered : public Component {};

const bool registered = [] {
  ComponentRegistry::Register<Holder>("CopyTestHolder")
      .Field("stored", &Holder::stored)
      .Field("target", &Holder::target)
      .Field("peer", &Holder::peer)
      .Field("targets", &Holder::targets);
  ComponentRegistry::Register<Sub>("CopyTestSub").Field("stored", &Sub::stored);
  return true;
}();

using ObjectCopyTest = EngineTest;

TEST_F(ObjectCopyTest, CopiesStoredFieldsPlacementAndFlagsAndRepointsInnerReferences) {
  auto root = SceneObject::Create("root");
  auto child = SceneObject::Create("child", *root);
  auto outside = SceneObject::Create("outside");
  root->transform().localScale = {0.5f, 0.25f, 1};
  child->Activate(false);
  auto a = root->Attach<Holder>();
  a->stored = 7;
  a->notStored = 9;
  // A reference from the root down to its child; with the child's peer pointing back up, the two
  // form a loop. Neither can be repointed correctly until both copies exist.
  a->target = child;
  a->SetStorageFlags(20);
  auto b = child->Attach<Holder>();
  b->target = outside;
  b->peer = a;
  b->SetEnabled(false);
  root->Attach<Unregistered>();

  auto copy = ObjectCopy::Spawn(*root);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name(), "root");
  EXPECT_FLOAT_EQ(copy->transform().localScale.y, 0.25f);
  EXPECT_FALSE(copy->Has<Unregistered>());
  auto ca = copy->Find<Holder>();
  ASSERT_TRUE(ca);
  EXPECT_EQ(ca->stored, 7);
  // The wake handler of the copy already saw 7, so the stored fields were filled in before it ran.
  EXPECT_EQ(ca->storedAtWake, 7);
  EXPECT_EQ(ca->notStored, 0);
  EXPECT_EQ(ca->storageFlags(), 20);
  ASSERT_EQ(copy->childCount(), 1u);
  SceneObject& cchild = copy->child(0);
  EXPECT_FALSE(cchild.activeSelf());
  EXPECT_TRUE(ca->target == Ref<SceneObject>(&cchild));
  auto cb = cchild.FindAll<Holder>();
  ASSERT_EQ(cb.size(), 1u);
  EXPECT_FALSE(cb[0]->enabled());
  EXPECT_TRUE(cb[0]->target == outside);  // outside the copied tree: kept
  EXPECT_TRUE(cb[0]->peer == ca);         // inside: the copy
}

TEST_F(ObjectCopyTest, ReferencesInAListAreRepointedOneByOne) {
  auto root = SceneObject::Create("root");
  auto child = SceneObject::Create("child", *root);
  auto outside = SceneObject::Create("outside");
  auto holder = root->Attach<Holder>();
  holder->targets = {child, outside, {}, root};

  auto copy = ObjectCopy::Spawn(*root);
  ASSERT_TRUE(copy);
  const auto& targets = copy->Find<Holder>()->targets;
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_TRUE(targets[0] == Ref<SceneObject>(&copy->child(0)));
  EXPECT_TRUE(targets[1] == outside);
  EXPECT_TRUE(targets[2] == nullptr);
  EXPECT_TRUE(targets[3] == copy);
  EXPECT_TRUE(holder->targets[0] == child);  // the source keeps its own
}

TEST_F(ObjectCopyTest, HasAndFindAllMatchSubtypesInComponentOrder) {
  auto obj = SceneObject::Create("o");
  auto first = obj->Attach<Sub>();
  auto second = obj->Attach<Holder>();
  auto third = obj->Attach<Sub>();
  EXPECT_TRUE(obj->Has<Holder>());
  EXPECT_FALSE(obj->Has<Unregistered>());
  auto all = obj->FindAll<Holder>();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[0] == first);
  EXPECT_TRUE(all[1] == second);
  EXPECT_TRUE(all[2] == third);
  DestroyNow(second);
  // What remains are the two Sub components. They count as Holder as well, so both searches find
  // two.
  EXPECT_EQ(obj->FindAll<Holder>().size(), 2u);
  EXPECT_EQ(obj->FindAll<Sub>().size(), 2u);
}

TEST_F(ObjectCopyTest, ChildrenByIndexAndHierarchySearchIncludeInactiveOnlyWhenAsked) {
  auto root = SceneObject::Create("root");
  auto a = SceneObject::Create("a", *root);
  auto a1 = SceneObject::Create("a1", *a);
  auto b = SceneObject::Create("b", *root);
  auto hr = root->Attach<Holder>();
  auto ha1 = a1->Attach<Holder>();
  auto hb = b->Attach<Holder>();
  a->Activate(false);
  EXPECT_EQ(&root->child(0), a.get());  // an inactive child keeps its index
  // The Holder on a1 is skipped although a1 itself was never switched off: its parent is inactive,
  // and that hides the whole subtree.
  auto active = root->FindAllInChildren<Holder>();
  ASSERT_EQ(active.size(), 2u);
  EXPECT_TRUE(active[0] == hr);
  EXPECT_TRUE(active[1] == hb);
  auto all = root->FindAllInChildren<Holder>(true);
  ASSERT_EQ(all.size(), 3u);  // pre-order: self, a1 under a, then b
  EXPECT_TRUE(all[0] == hr);
  EXPECT_TRUE(all[1] == ha1);
  EXPECT_TRUE(all[2] == hb);
}

}  // namespace
