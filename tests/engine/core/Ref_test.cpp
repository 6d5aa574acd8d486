/*
 * Checks that references notice the end of the object they point to, and that an Event copes with
 * handlers being removed, even during a call. The objects live on the stack in an inner scope, so
 * leaving the scope destroys them while the reference outside remains.
 */
#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/core/InterfaceRef.h"
#include "engine/core/Object.h"

using namespace engine;

namespace {

struct Thing : Object {};
// Has no link to Object, so an InterfaceRef to it must learn about the object's end by way of
// Impl, which derives from both.
struct Contract {
  virtual ~Contract() = default;
};
struct Impl : Object, Contract {};

TEST(RefTest, EqualsNullOnceTheObjectIsGoneAndThrowsOnUse) {
  Ref<Thing> ref;
  {
    Thing thing;
    ref = Ref<Thing>(&thing);
    EXPECT_TRUE(ref != nullptr);
    // Counts the one Ref that is left after the temporary is gone. The count does not keep the
    // object alive: it still dies with its scope.
    EXPECT_EQ(thing.RefCount(), 1);
  }
  EXPECT_TRUE(ref == nullptr);
  EXPECT_FALSE(ref);
  EXPECT_THROW(ref->name(), NullReference);
}

TEST(RefTest, CastChecksTheTypeAndInterfaceRefTracksLife) {
  InterfaceRef<Contract> contract;
  {
    Impl impl;
    Ref<Object> base(&impl);
    EXPECT_TRUE(RefCast<Impl>(base) != nullptr);
    EXPECT_TRUE(RefCast<Thing>(base) == nullptr);
    contract = InterfaceRef<Contract>(&impl);
    EXPECT_TRUE(contract != nullptr);
  }
  EXPECT_TRUE(contract == nullptr);
}

TEST(EventTest, AddRemoveRemoveAllAndSelfRemovalWhileInvoking) {
  Event<int> event;
  std::vector<int> seen;
  int selfId = 0;
  int a = event.Add([&](int v) { seen.push_back(v); });
  // The id is known only after Add returns, so the handler captures the variable by reference and
  // reads it when it runs.
  selfId = event.Add([&](int v) {
    seen.push_back(v * 10);
    event.Remove(selfId);
  });
  event.Invoke(1);
  event.Invoke(2);
  // The first call gives 1 and 10, and the second handler then removes itself, so the second call
  // adds only 2.
  EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
  event.Remove(a);
  event.Invoke(3);
  EXPECT_EQ(seen.size(), 3u);
  event.Add([&](int v) { seen.push_back(v); });
  event.RemoveAll();
  event.Invoke(4);
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
