// The asset reference mark over real package handles: it takes a handle over, releases the one it
// replaces, ignores the handle it already holds and releases what it holds when destroyed.
#include <gtest/gtest.h>

#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetRefMark.h"
#include "engine/core/Template.h"
#include "engine/kessa/KessaTest.h"

using namespace engine;
using kessa::AssetType;
using Pelmo::Framework::Asset::AssetRefMark;

namespace {

// Puts one prefab in each of two bundles, so the holder count of a bundle shows how many open
// handles keep it in use. The mark sits on an object named Instance, the name the warning about a
// missing handle must carry.
class AssetRefMarkTest : public kessa_test::KessaTest {
 protected:
  AssetRefMarkTest() : content("DefaultPackage", "1") {
    content.AddBundle("a", {{"A_prefab", AssetType::Template, R"({"name":"A"})"}});
    content.AddBundle("b", {{"B_prefab", AssetType::Template, R"({"name":"B"})"}});
    InstallCached(content, {0, 1});
    package = SetUpPackage("DefaultPackage");
    mark = SceneObject::Create("Instance")->Attach<AssetRefMark>();
  }
  // Opening the same location twice gives two separate handles, and each counts as a holder of the
  // bundle.
  std::shared_ptr<kessa::AssetLoad> Open(const std::string& location) {
    return package->OpenAsset<Template>(location);
  }

  kessa_test::TestContent content;
  std::shared_ptr<kessa::Package> package;
  Ref<AssetRefMark> mark;
};

TEST_F(AssetRefMarkTest, AFreshMarkTakesTheHandleAndItsAddress) {
  // Before the first ResetRef the mark has neither an address nor a handle.
  EXPECT_FALSE(mark->Address());
  EXPECT_FALSE(mark->AssetHandle());
  EXPECT_EQ(mark->storageFlags(), AssetRefMark::kDontSave);
  auto a = Open("A_prefab");
  mark->ResetRef(a);
  EXPECT_EQ(mark->AssetHandle(), a);
  EXPECT_EQ(mark->Address(), "A_prefab");
  EXPECT_TRUE(a->isValid());
  EXPECT_EQ(package->BundleHolders("a"), 1);
}

TEST_F(AssetRefMarkTest, ANewHandleReleasesTheOldOne) {
  auto a = Open("A_prefab");
  auto b = Open("B_prefab");
  mark->ResetRef(a);
  mark->ResetRef(b);
  // The test still holds a shared pointer to the old handle, so its becoming invalid proves an
  // explicit release and not just a dropped reference.
  EXPECT_FALSE(a->isValid());
  EXPECT_EQ(package->BundleHolders("a"), 0);
  EXPECT_EQ(mark->Address(), "B_prefab");
  EXPECT_EQ(package->BundleHolders("b"), 1);
}

TEST_F(AssetRefMarkTest, TheHandleAlreadyHeldChangesNothing) {
  auto a = Open("A_prefab");
  mark->ResetRef(a);
  // Without a check for the same handle, releasing the old one before keeping the new one would
  // invalidate the very handle being kept.
  mark->ResetRef(a);
  EXPECT_TRUE(a->isValid());
  EXPECT_EQ(package->BundleHolders("a"), 1);
  DestroyNow(mark);
  EXPECT_FALSE(a->isValid());
}

TEST_F(AssetRefMarkTest, DestructionReleasesTheHeldHandleOnly) {
  auto a = Open("A_prefab");
  auto other = Open("A_prefab");
  mark->ResetRef(a);
  // Two handles on one bundle count as 2; destroying the mark gives back its own, leaving 1 for
  // the other.
  EXPECT_EQ(package->BundleHolders("a"), 2);
  Destroy(mark);
  EXPECT_TRUE(a->isValid()) << "Destroy takes effect at the end of the frame";
  Step();
  EXPECT_FALSE(mark);
  EXPECT_FALSE(a->isValid());
  EXPECT_TRUE(other->isValid());
  EXPECT_EQ(package->BundleHolders("a"), 1);
}

TEST_F(AssetRefMarkTest, NoHandleIsRefusedAndTheHeldOneStays) {
  auto a = Open("A_prefab");
  mark->ResetRef(a);
  // A null handle does not clear the mark; it is refused with a warning and the held handle stays
  // open.
  mark->ResetRef(nullptr);
  EXPECT_EQ(mark->AssetHandle(), a);
  EXPECT_TRUE(a->isValid());
  EXPECT_TRUE(log.Has(LogLevel::Warning, "AssetRefMark ResetRef: no handle given on Instance, the held one stays"));
}

}  // namespace
