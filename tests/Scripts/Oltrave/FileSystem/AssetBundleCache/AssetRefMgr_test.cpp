// The reference manager of a level: instances counted per key, the key dropped through the facade
// when its last instance goes, markers linked again to another key, the end of a level, and the
// periodic release on the virtual clock. The facade's stream records what it is asked.
#include <gtest/gtest.h>

#include "Scripts/Oltrave/Base/ILevelStartor.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetRefMgr.h"
#include "Scripts/Oltrave/FileSystem/AssetBundleCache/PrefabInstanceAssetHandle.h"
#include "Scripts/Oltrave/FileSystem/FileSystemSetting.h"
#include "Scripts/Oltrave/FileSystem/StreamMgr.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace Vantor;

namespace {

// Both overrides do no more than write down the call, so a test sees which keys were dropped, in
// what order, and how often the release ran.
class RecordingStream : public BaseStream {
 public:
  std::vector<std::string> removed;
  int releases = 0;
  void RemoveMainAsset(std::string key) override { removed.push_back(std::move(key)); }
  void ReleaseUnused() override { ++releases; }
};

class RecordingFacade : public StreamMgr {
 public:
  // Set while the facade wakes and only borrowed: the recorder itself is handed over to
  // InstallStream, so this must not be read once the facade is destroyed.
  RecordingStream* stream = nullptr;

 protected:
  void OnWake() override {
    // The base wake runs first, so the recorder is installed last, whatever the base sets up.
    StreamMgr::OnWake();
    auto recording = std::make_unique<RecordingStream>();
    // Taken before the move, which leaves the unique_ptr empty.
    stream = recording.get();
    InstallStream(std::move(recording));
  }
};

class Starter : public Component, public ILevelStartor {
 public:
  bool IsLogin() override { return false; }
  bool IsLobby() override { return true; }
  bool IsFish() override { return false; }
  SceneObject* gameObject() override { return &sceneObject(); }
};

class AssetRefMgrTest : public testing_support::EngineTest {
 protected:
  // The order matters: the level starter is published before the first AssetRefMgr::Get(), because
  // the manager is made as a child of the starter's object. The facade hangs under its own root,
  // so it outlives the level.
  AssetRefMgrTest() {
    root = SceneObject::Create("GlobalObject");
    facade = SceneObject::Create("StreamMgr", *root)->Attach<RecordingFacade>();
    level = SceneObject::Create("Level");
    ILevelStartor::instance = level->Attach<Starter>();
    manager = AssetRefMgr::Get();
  }
  // The starter pointer is static and would otherwise reach the next test pointing at this test's
  // level.
  ~AssetRefMgrTest() override { ILevelStartor::instance = nullptr; }

  Ref<SceneObject> Instance(const std::string& name) { return SceneObject::Create(name); }
  std::vector<std::string>& removed() { return facade->stream->removed; }
  // Gives 0 both for a key without a record and for a record that has been emptied. Tests that
  // need to tell the two apart ask FindRefInfo itself.
  size_t Count(const std::string& key) {
    const AssetRefMgr::RefInfo* info = manager->FindRefInfo(key);
    return info ? info->instancies.size() : 0;
  }

  Ref<SceneObject> root, level;
  Ref<RecordingFacade> facade;
  AssetRefMgr* manager = nullptr;
};

TEST_F(AssetRefMgrTest, IsMadeUnderTheLevelStarter) {
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->sceneObject().parent(), level.get());
  EXPECT_EQ(manager->sceneObject().name(), "AssetRefMgr");
  EXPECT_EQ(AssetRefMgr::Get(), manager);
}

TEST_F(AssetRefMgrTest, TwoInstancesOfOneKeyDropItOnceWhenTheLastGoes) {
  auto first = Instance("first"), second = Instance("second");
  manager->AddInstance(first.get(), "Fish_prefab");
  manager->AddInstance(second.get(), "Fish_prefab");
  EXPECT_EQ(Count("Fish_prefab"), 2u);
  DestroyNow(first);
  EXPECT_TRUE(removed().empty());
  DestroyNow(second);
  EXPECT_EQ(removed(), std::vector<std::string>{"Fish_prefab"});
  // Counts dropped keys, not instances: two instances went, but only the second emptied the
  // record.
  EXPECT_EQ(manager->releaseAssetCount(), 1);
  ASSERT_TRUE(manager->FindRefInfo("Fish_prefab")) << "records stay for a later instance";
  EXPECT_EQ(Count("Fish_prefab"), 0u);

  // The emptied record is used again.
  const AssetRefMgr::RefInfo* record = manager->FindRefInfo("Fish_prefab");
  // Compared by address below: a later instance must fill the old record, not replace it.
  auto third = Instance("third");
  manager->AddInstance(third.get(), "Fish_prefab");
  EXPECT_EQ(manager->FindRefInfo("Fish_prefab"), record);
  Destroy(third);
  // Destroy, unlike DestroyNow, is given a frame to take effect before the second drop is looked
  // for.
  Step();
  EXPECT_EQ(removed().size(), 2u);
}

TEST_F(AssetRefMgrTest, AddingTheSameInstanceTwiceCountsItOnce) {
  auto instance = Instance("instance");
  manager->AddInstance(instance.get(), "Fish_prefab");
  manager->AddInstance(instance.get(), "Fish_prefab");
  EXPECT_EQ(Count("Fish_prefab"), 1u);
  // The second call must find the marker already on the object. With two markers, one destroyed
  // instance would be let go twice.
  EXPECT_EQ(instance->FindAllInChildren<PrefabInstanceAssetHandle>().size(), 1u);
  DestroyNow(instance);
  EXPECT_EQ(removed(), std::vector<std::string>{"Fish_prefab"});
}

TEST_F(AssetRefMgrTest, AMarkerLinkedToAnotherKeyLeavesItsOldRecordFirst) {
  auto a = Instance("a"), b = Instance("b");
  manager->AddInstance(a.get(), "Old_prefab");
  manager->AddInstance(b.get(), "Old_prefab");
  // Linking again moves a alone: Old_prefab goes from {a, b} to {b}, and New_prefab starts with
  // {a}.
  manager->AddInstance(a.get(), "New_prefab");
  EXPECT_EQ(Count("Old_prefab"), 1u) << "the old record lets the marker go";
  EXPECT_EQ(Count("New_prefab"), 1u);
  EXPECT_TRUE(removed().empty()) << "b still holds the old key";

  // No object is destroyed here, yet Old_prefab falls from one instance to none, so linking again
  // has to drop a key just as destruction does.
  manager->AddInstance(b.get(), "New_prefab");
  EXPECT_EQ(removed(), std::vector<std::string>{"Old_prefab"}) << "the old key's last instance went";
  EXPECT_EQ(Count("New_prefab"), 2u);

  DestroyNow(a);
  DestroyNow(b);
  EXPECT_EQ(removed(), (std::vector<std::string>{"Old_prefab", "New_prefab"}));
  EXPECT_EQ(manager->releaseAssetCount(), 2);
}

TEST_F(AssetRefMgrTest, NoInstanceIsRefusedWithALine) {
  manager->AddInstance(nullptr, "Fish_prefab");
  // The refusal comes before a record is made, so the key stays unknown rather than having an
  // empty record.
  EXPECT_FALSE(manager->FindRefInfo("Fish_prefab"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "AssetRefMgr AddInstance: no instance to count for Fish_prefab"));
}

TEST_F(AssetRefMgrTest, InstancesOutlivingTheManagerStillDropTheirKeyAndMakeNoNewManager) {
  auto instance = Instance("instance");
  manager->AddInstance(instance.get(), "Fish_prefab");
  // From here on the marker has no manager to report to, so the drop must reach the facade without
  // one.
  DestroyNow(&manager->sceneObject());
  ASSERT_FALSE(AssetRefMgr::CheckInstance());
  DestroyNow(instance);
  EXPECT_EQ(removed(), std::vector<std::string>{"Fish_prefab"});
  EXPECT_FALSE(AssetRefMgr::CheckInstance()) << "the release path must not build a manager";
  // A manager built again would show up as a child of the level.
  EXPECT_EQ(level->childCount(), 0u);
  EXPECT_FALSE(log.HasPrefix("SingletonObject multiple:"));
}

TEST_F(AssetRefMgrTest, AnInstanceOutlivingTheFacadeMakesNoNewFacade) {
  auto instance = Instance("instance");
  manager->AddInstance(instance.get(), "Fish_prefab");
  DestroyNow(facade);
  ASSERT_FALSE(StreamMgr::CheckInstance());
  DestroyNow(instance);
  EXPECT_FALSE(StreamMgr::CheckInstance());
  // The manager counts the drop even though there is no facade left to take the key. The recorder
  // went with the facade, so removed() cannot be asked here.
  EXPECT_EQ(manager->releaseAssetCount(), 1);
}

TEST_F(AssetRefMgrTest, ALevelEndingWithItsInstancesDropsEveryKey) {
  for (const char* key : {"A_prefab", "B_prefab"}) {
    // These instances are children of the level, as the manager is, so one destruction takes them
    // all. Both keys must still be dropped, whichever goes first.
    auto child = SceneObject::Create(key, *level);
    manager->AddInstance(child.get(), key);
  }
  // Has no parent, so the level's end leaves it alive. The temporary Ref ends with this statement,
  // which is why the object is looked up by name afterwards.
  manager->AddInstance(Instance("outside").get(), "C_prefab");
  DestroyNow(level);
  EXPECT_EQ(removed().size(), 2u);
  DestroyNow(SceneObject::FindActive("outside"));
  EXPECT_EQ(removed().size(), 3u);
  EXPECT_FALSE(AssetRefMgr::CheckInstance());
}

// Periodic release: one frame after the manager's first, then every period of scaled time.
class PeriodicReleaseTest : public AssetRefMgrTest {
 protected:
  // Both settings are static, so they are put back here for whichever test runs next.
  ~PeriodicReleaseTest() override {
    FileSystemSetting::enableAssetRelease = true;
    FileSystemSetting::callReleaseUnusedTime = 5.0f;
  }
  int releases() const { return facade->stream->releases; }
  // Runs frames of 0.1 s. Adding 0.5 rounds to the nearest count, so 4.9 gives 49 steps even if
  // the product falls just below a whole number.
  void Seconds(double s) {
    for (int i = 0; i < int(s * 10 + 0.5); ++i) Step(0.1);
  }
};

TEST_F(PeriodicReleaseTest, ReleasesEveryPeriodAndReadsThePeriodAnew) {
  FileSystemSetting::callReleaseUnusedTime = 5.0f;
  Seconds(4.9);
  EXPECT_EQ(releases(), 0);
  // Now at 5.3 s, which leaves room for the frames that pass before the first wait begins.
  Seconds(0.4);
  EXPECT_EQ(releases(), 1);
  EXPECT_EQ(log.Count("[System]ReleaseUnused"), 1u);
  FileSystemSetting::callReleaseUnusedTime = 1.0f;
  Seconds(5.5);  // the wait under way still lasts 5 s; then one release per second
  EXPECT_EQ(releases(), 2);
  // The releases fall a little after 5, 10, 11 and 12 s. The clock stood at 10.8 s before this
  // line and stands at 12.8 s after it, hence four.
  Seconds(2.0);
  EXPECT_EQ(releases(), 4);
}

TEST_F(PeriodicReleaseTest, SwitchedOffBeforeTheFirstFrameItNeverRuns) {
  // Cleared before any Step, so the routine finds it off at its first look.
  FileSystemSetting::enableAssetRelease = false;
  Seconds(30);
  EXPECT_EQ(releases(), 0);
  FileSystemSetting::enableAssetRelease = true;
  Seconds(30);
  EXPECT_EQ(releases(), 0) << "the routine has ended";
}

TEST_F(PeriodicReleaseTest, SwitchedOffLaterItEndsAfterItsNextRelease) {
  FileSystemSetting::callReleaseUnusedTime = 2.0f;
  Seconds(2.3);
  EXPECT_EQ(releases(), 1);
  // Cleared at 2.3 s, while the second wait is under way. That wait still ends in a release a
  // little after 4 s, and only then does the loop stop.
  FileSystemSetting::enableAssetRelease = false;
  Seconds(10);
  EXPECT_EQ(releases(), 2);
}

TEST_F(PeriodicReleaseTest, EndsWithTheLevel) {
  FileSystemSetting::callReleaseUnusedTime = 1.0f;
  Seconds(1.3);
  EXPECT_EQ(releases(), 1);
  DestroyNow(level);
  // The recorder can still be read, because the facade is not part of the level.
  Seconds(5);
  EXPECT_EQ(releases(), 1);
}

}  // namespace
