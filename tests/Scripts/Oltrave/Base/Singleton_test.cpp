#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/GlobalSingletonObject.h"
#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "Scripts/Oltrave/Base/SceneObjectExtensionBase.h"
#include "Scripts/Oltrave/Base/SceneSingletonObject.h"
#include "Scripts/Oltrave/Base/SingletonObject.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;
using testing_support::EngineTest;

namespace {

// Counts Init calls per component, which lets a test tell a wake from a mere SetInstance.
class Placed : public SingletonObject<Placed> {
 public:
  int inits = 0;
  void Init() override { ++inits; }
};

class GlobalThing : public GlobalSingletonObject<GlobalThing> {
 public:
  int inits = 0;
  void Init() override { ++inits; }
};

class SceneThing : public SceneSingletonObject<SceneThing> {};

// A component that serves as level starter; gameObject names the object under which scene
// singletons are created.
class Starter : public Component, public ILevelStartor {
 public:
  bool IsLogin() override { return false; }
  bool IsLobby() override { return true; }
  bool IsFish() override { return false; }
  SceneObject* gameObject() override { return &sceneObject(); }
};

// Counts its own destroy hook; the singleton kinds replace the base's destruction handler.
class Plain : public SingletonBase {
 public:
  static inline int destroys = 0;

 protected:
  void Destroy() override { ++destroys; }
};

class SingletonTest : public EngineTest {};

TEST_F(SingletonTest, GlobalGetCreatesOneChildNamedAfterTheClassAndInitsOnce) {
  EXPECT_EQ(GlobalThing::Get(), nullptr);  // no root yet: nothing created, nothing logged
  EXPECT_TRUE(log.lines().empty());
  auto root = SceneObject::Create("GlobalObject");
  GlobalThing* first = GlobalThing::Get();
  GlobalThing* second = GlobalThing::Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->inits, 1);
  EXPECT_EQ(root->childCount(), 1u);
  EXPECT_EQ(root->child(0).name(), "GlobalThing");
  EXPECT_EQ(GlobalThing::I(), first);
}

TEST_F(SingletonTest, GlobalSingletonIsRecreatedUnderANewRoot) {
  auto root = SceneObject::Create("GlobalObject");
  GlobalThing* first = GlobalThing::Get();
  // Destroying the root takes the child singleton with it, so the static instance must read as
  // gone rather than dangle.
  DestroyNow(root);
  EXPECT_FALSE(GlobalThing::CheckInstance());
  auto root2 = SceneObject::Create("GlobalObject");
  GlobalThing* again = GlobalThing::Get();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(&again->sceneObject().parent()->transform(), &root2->transform());
  // The counter belongs to the new component, so 1 means that Init ran again for the replacement.
  EXPECT_EQ(again->inits, 1);
  (void)first;
}

TEST_F(SingletonTest, PlacedSingletonGetNeverCreatesAndSetInstanceSkipsInit) {
  EXPECT_EQ(Placed::Get(), nullptr);
  auto holder = SceneObject::Create("holder");
  // Attaching to an inactive object delays the wake, which leaves SetInstance as the one thing
  // that has published the component so far.
  holder->Activate(false);
  auto comp = holder->Attach<Placed>();  // not woken yet
  Placed::SetInstance(comp.get());
  EXPECT_EQ(Placed::Get(), comp.get());
  EXPECT_EQ(comp->inits, 0);  // not created by a wake: no Init
  holder->Activate(true);     // wake publishes it and sets the created flag
  EXPECT_EQ(Placed::Get(), comp.get());
  EXPECT_EQ(comp->inits, 1);
}

TEST_F(SingletonTest, SecondInstanceLogsAndTakesOverAndDestroyingTheOlderKeepsTheNewer) {
  auto a = SceneObject::Create("a")->Attach<Placed>();
  // The wake of b finds a already published: it logs the error and replaces it.
  auto b = SceneObject::Create("b")->Attach<Placed>();
  EXPECT_TRUE(log.Has(LogLevel::Error, "SingletonObject multiple:Placed"));
  EXPECT_EQ(Placed::Get(), b.get());
  // An instance may clear the static state only if it is the published one; otherwise the death of
  // a would drop b.
  DestroyNow(&a->sceneObject());
  EXPECT_EQ(Placed::Get(), b.get());  // the live one is not orphaned
  DestroyNow(&b->sceneObject());
  EXPECT_EQ(Placed::Get(), nullptr);
  EXPECT_FALSE(Placed::_isCreated);
}

TEST_F(SingletonTest, SceneKindNeedsALevelStarterAndEndsWithItsScene) {
  EXPECT_EQ(SceneThing::Get(), nullptr);
  auto starterObject = SceneObject::Create("Starter");
  auto starter = starterObject->Attach<Starter>();
  // The starter does not register itself here, so the test sets the reference that SceneThing::Get
  // goes by.
  ILevelStartor::instance = InterfaceRef<ILevelStartor>(starter);
  SceneThing* thing = SceneThing::Get();
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->sceneObject().parent(), starterObject.get());
  // The singleton is a child of the starter and dies with it. The starter reference is not reset
  // by hand, yet it reads as null once its component is destroyed.
  DestroyNow(starterObject);
  EXPECT_EQ(ILevelStartor::Get(), nullptr);
  EXPECT_EQ(SceneThing::Get(), nullptr);
}

TEST_F(SingletonTest, SceneKindUnderAnInactiveStarterCreatesOneInstanceThatTakesOverWhenItWakes) {
  auto starterObject = SceneObject::Create("Starter");
  auto starter = starterObject->Attach<Starter>();
  ILevelStartor::instance = InterfaceRef<ILevelStartor>(starter);
  starterObject->Activate(false);
  // A child made under an inactive parent does not wake, so it is not published and Get returns
  // null. Get must still remember that child, or these three calls would leave three children.
  EXPECT_EQ(SceneThing::Get(), nullptr);
  EXPECT_EQ(SceneThing::Get(), nullptr);
  EXPECT_EQ(SceneThing::Get(), nullptr);
  ASSERT_EQ(starterObject->childCount(), 1u);
  starterObject->Activate(true);
  SceneThing* thing = SceneThing::Get();
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(&thing->sceneObject(), &starterObject->child(0));
  EXPECT_EQ(starterObject->childCount(), 1u);
  EXPECT_FALSE(log.HasPrefix("SingletonObject multiple:"));
  // That one gone before it ever woke, the next Get makes a new one.
  DestroyNow(thing->sceneObject().ref());
  // The woken instance is gone, so this round starts with no child. Get makes a sleeping one,
  // which is destroyed before its wake; the remembered child must then be forgotten, and the final
  // count of 1 is a fresh one.
  starterObject->Activate(false);
  EXPECT_EQ(SceneThing::Get(), nullptr);
  DestroyNow(starterObject->child(0).ref());
  EXPECT_EQ(SceneThing::Get(), nullptr);
  EXPECT_EQ(starterObject->childCount(), 1u);
}

// The old level's starter, inactive and alive, still holds a component that never woke: the new,
// active starter gets its own at once, and only one.
TEST_F(SingletonTest, SceneKindCreatesUnderANewStarterWhileOneWaitsUnderTheOldInactiveStarter) {
  auto oldObject = SceneObject::Create("OldStarter");
  auto oldStarter = oldObject->Attach<Starter>();
  ILevelStartor::instance = InterfaceRef<ILevelStartor>(oldStarter);
  oldObject->Activate(false);
  EXPECT_EQ(SceneThing::Get(), nullptr);
  ASSERT_EQ(oldObject->childCount(), 1u);

  auto newObject = SceneObject::Create("NewStarter");
  ILevelStartor::instance = InterfaceRef<ILevelStartor>(newObject->Attach<Starter>());
  SceneThing* thing = SceneThing::Get();
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->sceneObject().parent(), newObject.get());
  EXPECT_EQ(SceneThing::Get(), thing);
  EXPECT_EQ(newObject->childCount(), 1u);
  EXPECT_EQ(oldObject->childCount(), 1u);
}

TEST_F(SingletonTest, BaseDestructionHandlerRunsTheDestroyHook) {
  auto obj = SceneObject::Create("p");
  obj->Attach<Plain>();
  DestroyNow(obj);
  EXPECT_EQ(Plain::destroys, 1);
}

TEST_F(SingletonTest, ExtensionsResetATransformAndReactivateAnObject) {
  auto obj = SceneObject::Create("t");
  obj->transform().localPosition = {1, 2, 3};
  obj->transform().localScale = {4, 4, 4};
  obj->transform().localRotation = {0, 1, 0, 0};
  SceneObjectExtensionBase::Reset(obj->transform());
  EXPECT_EQ(obj->transform().localPosition, (Vector3{0, 0, 0}));
  EXPECT_EQ(obj->transform().localScale, Vector3::One());
  EXPECT_EQ(obj->transform().localRotation, Quaternion::Identity());
  auto parent = SceneObject::Create("parent");
  // The offset makes the placement check below meaningful: a child registered with a local
  // position of zero would end up at x = 5 instead of the world origin.
  parent->transform().localPosition = {5, 0, 0};
  SceneObjectExtensionBase::RegisterSingleton<GlobalThing>(*parent);
  SceneObjectExtensionBase::RegisterSingleton<GlobalThing>(*parent);  // checks nothing: a second child
  EXPECT_EQ(parent->childCount(), 2u);
  EXPECT_EQ(parent->child(1).transform().position(), (Vector3{0, 0, 0}));  // world placement kept
  // Returns the object it was given, and leaves it active.
  EXPECT_EQ(&SceneObjectExtensionBase::ReActive(*obj), obj.get());
  EXPECT_TRUE(obj->activeSelf());
}

}  // namespace
