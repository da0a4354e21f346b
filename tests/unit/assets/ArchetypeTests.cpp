/*
 * Checks how an archetype owns its components and how a scene preset places its entities.
 * Components taken from a named asset are shared between archetypes and listed by index in
 * sharedPositions, while those added by type are embedded and belong to one archetype, so copying
 * and removing must treat the two kinds differently and keep the indices right. The preset tests
 * cover removal by index and UpdateTransforms, where a transform's parent is the index of another
 * entity in the same preset.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "ContentFixture.h"
#include "SceneJson.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "engine/math/MathTypes.h"

namespace
{
    class ArchetypeFixture : public AssetTests::ContentFixture
    {
    public:
        ArchetypeFixture()
        {
            // The asset has to be on disk before StartAssets runs; the tests then ask for it in
            // lower case, as red.json.
            Write("Content/Parts/Red.json", SceneJson::Env("Tag", {{"text", SceneJson::Env(SceneJson::NameOf<std::string>(), "Red")}}).dump());
            StartAssets();
        }
    };

    // Gives the archetype a transform at (x, y) under the entity at index parent, or under none
    // for EntityID::InvalidValue. The pointer returned is the archetype's own component, so a test
    // can read the results from it after an update.
    ECS::Transform* At(ECS::Archetype& archetype, float x, float y, std::uint64_t parent)
    {
        archetype.AddComponent(ECS::ComponentId<ECS::Transform>());
        auto* transform = archetype.GetComponent<ECS::Transform>();
        transform->position = {x, y, 0.0f};
        transform->parent = EntityID(parent);
        return transform;
    }
}

TEST(Archetype, ComponentsAreAddedOncePerTypeAsEmbeddedAssets)
{
    ArchetypeFixture fixture;
    ECS::Archetype archetype;
    archetype.AddComponent(ECS::ComponentId<ECS::Transform>());
    archetype.AddComponent(ECS::ComponentId<ECS::Transform>());
    archetype.AddComponent(ECS::ComponentId<ECS::Tag>());
    // An id that adds no component: of the four calls only two leave one behind.
    archetype.AddComponent(999);
    ASSERT_EQ(archetype.components.size(), 2u);
    for (ECS::Component* component : archetype.components)
    {
        const std::string name = AssetManager::Get().GetAssetName(component);
        // rfind from position 0 matches only at the start, so this tests for a prefix.
        EXPECT_EQ(name.rfind("Embedded_Comp", 0), 0u) << name;
        EXPECT_NE(name.find('?'), std::string::npos) << name;
    }
    EXPECT_EQ(archetype.GetComponent<ECS::Transform>()->scale.x, 1.0f);
}

TEST(Archetype, CopiesShareNamedComponentsAndDuplicateTheRest)
{
    ArchetypeFixture fixture;
    ECS::Archetype source;
    source.name = "Source";
    // The result is the index of the new component, or -1 when no such asset is found, in which
    // case nothing is added.
    EXPECT_EQ(source.AddAssetComponent("red.json"), 0);
    EXPECT_EQ(source.AddAssetComponent("nothing.json"), -1);
    At(source, 3.0f, 4.0f, EntityID::InvalidValue);

    const ECS::Archetype copy = source;
    ASSERT_EQ(copy.components.size(), 2u);
    EXPECT_EQ(copy.name, "Source");
    // Same pointer: the named component is shared. The transform at index 1 is a separate object
    // with equal values.
    EXPECT_EQ(copy.components[0], source.components[0]);
    EXPECT_EQ(copy.sharedPositions, std::vector<std::uint64_t>{0});
    EXPECT_NE(copy.components[1], source.components[1]);
    EXPECT_EQ(copy.GetComponent<ECS::Transform>()->position, source.GetComponent<ECS::Transform>()->position);
    EXPECT_EQ(copy.GetComponent<ECS::Tag>()->text, "Red");

    // A base's component serves when the archetype has none of that type.
    ECS::Archetype derived;
    EXPECT_EQ(derived.GetComponent<ECS::Transform>(), nullptr);
    derived.BaseArchetype = &source;
    // The base's own component is returned, not a copy, so a write through it would change the
    // base.
    EXPECT_EQ(derived.GetComponent<ECS::Transform>(), source.GetComponent<ECS::Transform>());
}

TEST(Archetype, RemovingAComponentKeepsTheSharedPositionsOnTheirComponents)
{
    ArchetypeFixture fixture;
    ECS::Archetype archetype;
    archetype.AddComponent(ECS::ComponentId<ECS::Transform>());
    ASSERT_EQ(archetype.AddAssetComponent("red.json"), 1);
    ECS::Component* shared = archetype.components[1];
    ECS::Component* transform = archetype.components[0];

    archetype.RemoveComponentAt(5); // out of range: nothing
    // The shared component slides from index 1 to 0, and its entry in sharedPositions has to
    // follow.
    archetype.RemoveComponentAt(0);
    EXPECT_EQ(archetype.components, std::vector<ECS::Component*>{shared});
    EXPECT_EQ(archetype.sharedPositions, std::vector<std::uint64_t>{0});

    archetype.components.push_back(transform);
    archetype.RemoveComponentAt(0); // the shared one leaves its list too
    EXPECT_EQ(archetype.components, std::vector<ECS::Component*>{transform});
    EXPECT_TRUE(archetype.sharedPositions.empty());
}

TEST(ScenePreset, RemovingAnEntityKeepsTheOthersInOrder)
{
    ECS::ScenePreset preset;
    for (const char* name : {"zero", "one", "two"})
        preset.entities.emplace_back().name = name;
    // Index 3 is one past the end and is ignored.
    preset.RemoveEntity(3);
    EXPECT_EQ(preset.entities.size(), 3u);
    preset.RemoveEntity(0);
    ASSERT_EQ(preset.entities.size(), 2u);
    EXPECT_EQ(preset.entities[0].name, "one");
    EXPECT_EQ(preset.entities[1].name, "two");
}

TEST(ScenePreset, TransformsFollowParentPositionsWhateverTheirOrder)
{
    ArchetypeFixture fixture;
    ECS::ScenePreset preset;
    preset.entities.resize(7);
    // Parents come later in the list than their children here (0 under 1, 1 under 2), so a single
    // pass in index order would use stale parent matrices.
    ECS::Transform* grandchild = At(preset.entities[0], 1.0f, 0.0f, 1);
    ECS::Transform* child = At(preset.entities[1], 0.0f, 2.0f, 2);
    ECS::Transform* root = At(preset.entities[2], 10.0f, 0.0f, EntityID::InvalidValue);
    root->scale = {2.0f, 2.0f};
    // Entity 3 names itself as parent; the update clears that link and treats it as a root.
    ECS::Transform* self = At(preset.entities[3], 5.0f, 5.0f, 3);
    // An archetype without a transform of its own contributes its base's.
    ECS::Archetype base;
    ECS::Transform* inherited = At(base, 0.0f, 1.0f, 2);
    preset.entities[4].BaseArchetype = &base;
    // A loop of parents has no root: its members are roots, as the game builds them.
    ECS::Transform* looped = At(preset.entities[5], 7.0f, 7.0f, 6);
    At(preset.entities[6], 8.0f, 8.0f, 5);

    preset.UpdateTransforms();
    EXPECT_EQ(root->worldMatrix, MFMath::ComposeTransform(root->position, root->scale, 0.0f));
    // The root's scale of 2 stretches the child's offset: (10, 0) + 2 * (0, 2) = (10, 4). The
    // grandchild adds 2 * (1, 0) to reach (12, 4).
    EXPECT_EQ(child->globalPosition, glm::vec3(10.0f, 4.0f, 0.0f));
    EXPECT_EQ(grandchild->globalPosition, glm::vec3(12.0f, 4.0f, 0.0f));
    EXPECT_EQ(grandchild->globalScale, glm::vec2(2.0f, 2.0f));
    // The result lands in the base's transform, as entity 4 has none: (10, 0) + 2 * (0, 1) = (10,
    // 2).
    EXPECT_EQ(inherited->globalPosition, glm::vec3(10.0f, 2.0f, 0.0f));
    EXPECT_FALSE(self->parent.IsValid());
    EXPECT_EQ(self->worldMatrix, self->localMatrix);
    EXPECT_FALSE(grandchild->dirty);
    EXPECT_EQ(looped->worldMatrix, looped->localMatrix);
    EXPECT_EQ(looped->globalPosition, glm::vec3(7.0f, 7.0f, 0.0f));
    EXPECT_FALSE(looped->dirty);
}
