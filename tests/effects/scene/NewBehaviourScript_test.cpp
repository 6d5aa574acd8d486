/*
 * Tests a component that turns a particle effect into an ordinary mesh every frame. Waking creates
 * the mesh and a copy of the particle material and places the object at the world origin; each
 * frame then advances the particle system by hand, bakes it for the main camera and copies the
 * renderer's bounds. The fixture builds the object inactive, so a test can change fields or the
 * camera and then wake it by activating it. A second group of tests calls the particle renderer's
 * bake directly, without the component.
 */
#include <gtest/gtest.h>

#include "effects/scene/NewBehaviourScript.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderAssets.h"
#include "support/EngineTest.h"
#include "support/VectorExpect.h"

using namespace engine;
using testing_support::EngineTest;
using testing_support::ExpectNear;

namespace {

class NewBehaviourScriptTest : public EngineTest {
 protected:
  // A particle effect at (0, 0, 10) seen by the main camera at the origin, and the baker under a
  // parent at (3, 0, 0), made inactive so that its fields are set before it wakes.
  NewBehaviourScriptTest() {
    auto cameraObject = SceneObject::Create("Main Camera");
    camera = cameraObject->Attach<Camera>();
    camera->isMainCamera = true;
    auto effect = SceneObject::Create("effect");
    effect->transform().localPosition = {0, 0, 10};
    particles = effect->Attach<ParticleSystem>();
    particleRenderer = effect->Attach<ParticleRenderer>();
    // The bounds are a centre and a full size, so this box reaches from -1 to 1 in x and from -2
    // to 2 in y.
    particleRenderer->bounds = {{0, 0, 10}, {2, 4, 2}};
    material = Material::Create(Shader::Add("Particles/Additive"), "fire");
    particleRenderer->SetSlotMaterial(material);

    parent = SceneObject::Create("parent");
    parent->transform().localPosition = {3, 0, 0};
    baker = SceneObject::Create("baker", *parent);
    baker->Activate(false);
    holder = baker->Attach<MeshHolder>();
    meshRenderer = baker->Attach<MeshRenderer>();
    script = baker->Attach<NewBehaviourScript>();
    script->particleSystem = particles;
    script->particleSystemRenderer = particleRenderer;
    script->meshFilter = holder;
    script->meshRenderer = meshRenderer;
  }
  Ref<Camera> camera;
  Ref<ParticleSystem> particles;
  Ref<ParticleRenderer> particleRenderer;
  Ref<Material> material;
  Ref<SceneObject> parent, baker;
  Ref<MeshHolder> holder;
  Ref<MeshRenderer> meshRenderer;
  Ref<NewBehaviourScript> script;
};

// The baked vertices are in world space, so the object that draws them must stand at the origin
// even though its parent is at x = 3; otherwise the mesh would appear shifted by 3. No frame is
// stepped, as all of this happens on waking.
TEST_F(NewBehaviourScriptTest, WakingMakesTheMeshTheMaterialCopyAndPlacesItAtTheOrigin) {
  baker->Activate(true);
  ASSERT_TRUE(script->_mesh != nullptr);
  EXPECT_EQ(script->_mesh->name(), "Test");
  EXPECT_EQ(script->_mesh->storageFlags(), Mesh::kNeverSaved);
  EXPECT_EQ(holder->mesh, script->_mesh);
  ASSERT_TRUE(meshRenderer->slotMaterial() != nullptr);
  // A different object with the same shader, so changes to the baker's material leave the particle
  // effect's own material alone.
  EXPECT_FALSE(meshRenderer->slotMaterial() == material);
  EXPECT_EQ(meshRenderer->slotMaterial()->shader(), material->shader());
  EXPECT_EQ(script->_mainCamera, camera);
  ExpectNear(baker->transform().position(), {0, 0, 0});
}

TEST_F(NewBehaviourScriptTest, EveryFrameStepsTheSystemAndBakesItForTheCamera) {
  baker->Activate(true);
  // Stopping the system keeps its own playback from adding to the time. It is still baked after
  // the step by hand, whereas the stopped system in ParticleBakeTest gets no such step and yields
  // no vertices.
  particles->Stop();  // only the hand steps move it
  Step(0.25);
  EXPECT_FLOAT_EQ(particles->time(), 0.25f);
  EXPECT_EQ(particles->lastAdvance().seconds, 0.25f);
  EXPECT_TRUE(particles->lastAdvance().withChildren);
  EXPECT_FALSE(particles->lastAdvance().restart);
  const Mesh& mesh = *script->_mesh;
  // Four corners shared by two triangles, both starting at corner 0.
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  // A quad facing the camera over the bounds, in world space.
  ExpectNear(mesh.vertices[0], {-1, -2, 10});
  ExpectNear(mesh.vertices[2], {1, 2, 10});
  EXPECT_EQ(meshRenderer->bounds, particleRenderer->bounds);
  EXPECT_EQ(particleRenderer->bakeCount(), 1);

  // The bounds are read afresh in every frame: a size of 6 puts the far corner at 3. The mesh
  // object is reused and cleared before each bake, hence two clears after two frames.
  particleRenderer->bounds = {{0, 0, 10}, {6, 6, 6}};
  Step(0.25);
  EXPECT_FLOAT_EQ(particles->time(), 0.5f);
  ExpectNear(script->_mesh->vertices[2], {3, 3, 10});
  EXPECT_EQ(meshRenderer->bounds, particleRenderer->bounds);
  EXPECT_EQ(script->_mesh->clearCount(), 2);
}

// The quad is spanned by the camera's right and up directions. With right along -z, the corner at
// minus right and minus up from the centre (0, 0, 10) is (0, -2, 11), and the opposite one is (0,
// 2, 9).
TEST_F(NewBehaviourScriptTest, TheBakeFacesATurnedCamera) {
  camera->transform().SetLocalEulerAngles({0, 90, 0});  // looking along +x: right is -z
  baker->Activate(true);
  Step();
  ExpectNear(script->_mesh->vertices[0], {0, -2, 11});
  ExpectNear(script->_mesh->vertices[2], {0, 2, 9});
}

// The component owns the mesh and the material copy and must release both, while the source
// material belongs to the effect and stays. The references read as null once their objects are
// destroyed.
TEST_F(NewBehaviourScriptTest, DestroyingItDestroysTheMeshAndTheMaterialCopy) {
  baker->Activate(true);
  Step();
  Ref<Mesh> mesh = script->_mesh;
  Ref<Material> copy = meshRenderer->slotMaterial();
  Destroy(baker);
  Step();
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(copy, nullptr);
  EXPECT_TRUE(material != nullptr);
}

// Only the bake depends on the camera. The system is still advanced in all three frames, so the
// effect does not stand still, and the error is logged once rather than per frame.
TEST_F(NewBehaviourScriptTest, WithoutAMainCameraTheBakeIsSkippedWithOneError) {
  camera->isMainCamera = false;
  baker->Activate(true);
  Frames(3);
  EXPECT_EQ(log.texts(LogLevel::Error),
            (std::vector<std::string>{"NewBehaviourScript: no main camera to bake the particles for"}));
  EXPECT_TRUE(script->_mesh->vertices.empty());
  EXPECT_EQ(particles->advanceCount(), 3);
}

// The error appears on waking, before any frame, and the object keeps its position of (5, 0, 0).
TEST_F(NewBehaviourScriptTest, WithoutAParentItStaysWhereItIs) {
  baker->transform().Unparent();
  baker->transform().localPosition = {5, 0, 0};
  baker->Activate(true);
  EXPECT_EQ(log.texts(LogLevel::Error),
            (std::vector<std::string>{"NewBehaviourScript: no parent to place the baked mesh against"}));
  ExpectNear(baker->transform().position(), {5, 0, 0});
}

// Each case wakes a fresh baker under the same parent with some of its fields set.
TEST_F(NewBehaviourScriptTest, FieldsNotSetSkipTheFramesWithOneError) {
  // With any of the four fields unset the whole frame is skipped, so the particles are not
  // advanced either. One error lists the unset fields by name, and five frames do not repeat it.
  struct Case {
    bool system;  // all but the mesh filter set
    std::string error;
  };
  const Case cases[] = {
      {false,
       "NewBehaviourScript: not set: particleSystem, particleSystemRenderer, meshFilter, meshRenderer; the "
       "particles are not baked"},
      {true, "NewBehaviourScript: not set: meshFilter; the particles are not baked"},
  };
  for (const Case& c : cases) {
    log.Clear();
    auto object = SceneObject::Create("unset", *parent);
    // Inactive while the fields are filled in, because waking already uses them. The fixture's own
    // baker is never activated here and so adds nothing to the log.
    object->Activate(false);
    auto lone = object->Attach<NewBehaviourScript>();
    if (c.system) {
      lone->particleSystem = particles;
      lone->particleSystemRenderer = particleRenderer;
      lone->meshRenderer = object->Attach<MeshRenderer>();
    }
    object->Activate(true);
    Frames(5);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{c.error})) << c.error;
    EXPECT_EQ(particles->advanceCount(), 0) << c.error;
    DestroyNow(object);
  }
}

// The fields are checked again in every frame, so the component recovers as soon as the last one
// is set. The two frames before that did not advance the system, which leaves a count of 1.
TEST_F(NewBehaviourScriptTest, FieldsSetAfterWakingAreBakedFrom) {
  script->particleSystem = {};
  baker->Activate(true);
  Frames(2);
  script->particleSystem = particles;
  Step();
  EXPECT_EQ(particles->advanceCount(), 1);
  EXPECT_EQ(script->_mesh->vertices.size(), 4u);
  EXPECT_EQ(log.texts(LogLevel::Error),
            (std::vector<std::string>{"NewBehaviourScript: not set: particleSystem; the particles are not baked"}));
}

class ParticleBakeTest : public EngineTest {};

// The same mesh is used for three bakes. It gains four vertices in the second and loses them in
// the third, which shows that a bake with nothing to draw also clears what was there before.
TEST_F(ParticleBakeTest, AStoppedSystemOrEmptyBoundsBakeNothing) {
  auto camera = SceneObject::Create("cam")->Attach<Camera>();
  auto object = SceneObject::Create("fx");
  auto system = object->Attach<ParticleSystem>();
  auto renderer = object->Attach<ParticleRenderer>();
  auto mesh = Mesh::Create("m");
  renderer->bounds = {{0, 0, 5}, {1, 1, 1}};
  system->Stop();
  renderer->BakeMesh(*mesh, *camera, true);
  EXPECT_TRUE(mesh->vertices.empty());
  system->Play();
  renderer->BakeMesh(*mesh, *camera, true);
  EXPECT_EQ(mesh->vertices.size(), 4u);
  renderer->bounds = {};
  renderer->BakeMesh(*mesh, *camera, true);
  EXPECT_TRUE(mesh->vertices.empty());
}

// The last argument chooses world space. Without it the world corner (1, 1, 5) is taken back
// through the object's position and scale: minus (0, 0, 5), then divided by 2, gives (0.5, 0.5,
// 0).
TEST_F(ParticleBakeTest, WithoutTheTransformTheVerticesAreInTheRenderersSpace) {
  auto camera = SceneObject::Create("cam")->Attach<Camera>();
  auto object = SceneObject::Create("fx");
  object->transform().localPosition = {0, 0, 5};
  object->transform().localScale = {2, 2, 2};
  auto renderer = object->Attach<ParticleRenderer>();
  auto mesh = Mesh::Create("m");
  renderer->bounds = {{0, 0, 5}, {2, 2, 2}};
  renderer->BakeMesh(*mesh, *camera, false);
  ASSERT_EQ(mesh->vertices.size(), 4u);
  ExpectNear(mesh->vertices[2], {0.5f, 0.5f, 0});
}

}  // namespace
