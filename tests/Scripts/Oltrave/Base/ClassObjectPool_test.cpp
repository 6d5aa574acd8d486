#include "Scripts/Oltrave/Base/ClassObjectPool.h"
#include "Scripts/Oltrave/Base/ClassObjectPoolMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "support/LogCapture.h"

using Vantor::ClassObjectPool;

namespace {

struct Record {
  // The initial text marks a newly constructed record; a reused one shows whatever key it was
  // released with.
  std::string key = "fresh";
};

}  // namespace

TEST(ClassObjectPoolTest, EmptyPoolConstructsFreshInstances) {
  ClassObjectPool<Record> pool;
  auto a = pool.New();
  auto b = pool.New();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->key, "fresh");
  // The count covers instances waiting in the pool, not those handed out.
  EXPECT_EQ(pool.count(), 0);
}

TEST(ClassObjectPoolTest, ReleasedInstancesComeBackOldestFirstAsTheyWere) {
  ClassObjectPool<Record> pool;
  auto a = pool.New();
  auto b = pool.New();
  a->key = "a";
  b->key = "b";
  Record* first = a.get();
  Record* second = b.get();
  pool.Release(std::move(a));
  pool.Release(std::move(b));
  EXPECT_EQ(pool.count(), 2);

  auto x = pool.New();
  auto y = pool.New();
  EXPECT_EQ(x.get(), first);
  EXPECT_EQ(x->key, "a");
  EXPECT_EQ(y.get(), second);
  EXPECT_EQ(y->key, "b");
  EXPECT_EQ(pool.count(), 0);
}

TEST(ClassObjectPoolTest, NullReleaseIsRefusedWithAWarning) {
  testing_support::LogCapture log;
  ClassObjectPool<Record> pool;
  // A stored null would later be handed out by New, so it is refused and the count stays 0.
  pool.Release(nullptr);
  EXPECT_EQ(pool.count(), 0);
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "ClassObjectPool.Release: null instance ignored"));
  EXPECT_NE(pool.New(), nullptr);
}

// The manager the logic module names: a public constructor and nothing else. Its shape is all there
// is to check, so it is checked where it can be, when this file compiles: no state, no virtual
// operation, constructible by anyone.
static_assert(std::is_empty_v<Vantor::ClassObjectPoolMgr>);
static_assert(!std::is_polymorphic_v<Vantor::ClassObjectPoolMgr>);
static_assert(std::is_nothrow_default_constructible_v<Vantor::ClassObjectPoolMgr>);
