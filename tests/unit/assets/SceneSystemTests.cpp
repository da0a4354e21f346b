/*
 * Exercises the scene life cycle against real files: loading by name, queued switches, reload,
 * unload, append, and the building of a world from a preset. The fixture writes its content first,
 * then starts the assets and the scene system; a test that adds files later has to load the asset
 * database again before it uses them. A switch or reload only takes effect in PostUpdate, so tests
 * call that before looking at the world. The scene system, the active world and the list of heard
 * messages are shared by the whole process, which is why the fixture empties them between tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "scripting/ScriptingSystem.h"
#include "ContentFixture.h"
#include "SceneJson.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/SceneSystem.h"
#include "assets/ScenePreset.h"
#include "engine/Messaging.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "engine/platform/ContentPath.h"
#include "scripting/ScriptingSystem.h"

using TestSupport::LogCapture;

namespace
{
    // What the three scene messages carried, in order ("switch:a.json", ...). Subscribed once per
    // process: listeners cannot be removed.
    std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        // The static's initialiser is what subscribes, so it runs on the first call to Heard and
        // not again. Messages sent before that call are not recorded. The listeners write to the
        // static list, which outlives every fixture.
        static bool subscribed = [] {
            for (const char* name : {SceneSystem::SwitchMessage, SceneSystem::AddMessage, SceneSystem::UnloadMessage})
            {
                // The message is registered before it is fetched, so that there is something to
                // subscribe to.
                Messaging::RegisterMessage<const std::string&>(name);
                Messaging::GetMessage<const std::string&>(name)->Subscribe(
                    [name](const std::string& scene) { heard.push_back(std::string(name) + ":" + scene); });
            }
            return true;
        }();
        (void)subscribed;
        return heard;
    }

    std::size_t LiveEntities()
    {
        // A record whose id holds the invalid index is an empty slot, so the size of Records() can
        // be larger than the number of live entities.
        std::size_t count = 0;
        for (const EntityRecord& record : EntityManager::Active().Records())
            count += record.id.Index() != EntityID::InvalidIndex;
        return count;
    }

    // Scenes a (one entity) and b (two), Level1 (three, one built on an archetype) and an archetype.
    class SceneFixture : public AssetTests::ContentFixture
    {
    public:
        // The files must exist before StartAssets runs. Clearing Heard comes last: it subscribes
        // the listeners if this is the first fixture, and drops what an earlier test left in the
        // list.
        SceneFixture()
        {
            using namespace SceneJson;
            Write("Content/Archetypes/Torch.json", Archetype("Torch", {Transform(0, 0), Tag("Light")}).dump());
            Write("Content/Scenes/a.json", Scene({Archetype("A", {Transform(1, 0)})}).dump());
            Write("Content/Scenes/b.json", Scene({Archetype("B1", {}), Archetype("B2", {})}).dump());
            // The third argument of Transform is the parent's position in the list: Ground names
            // 0, the Player, and Torch names 1, the Ground. Torch also names its base by path, in
            // lower case, though the file was written as Torch.json.
            Write("Content/Scenes/Level1.json",
                  Scene({Archetype("Player", {Transform(0, 64), Tag("Player")}),
                         Archetype("Ground", {Transform(0, -256, 0)}),
                         Archetype("Torch", {Transform(-192, -160, 1)}, ".\\content\\archetypes\\torch.json")})
                      .dump());
            StartAssets();
            SceneSystem::Get().Startup();
            Heard().clear();
        }

        // Unloading leaves the active world as it is, so its entities are destroyed separately;
        // otherwise the next test would count them. The first loop takes the front scene each time
        // and relies on every unload shrinking the list.
        ~SceneFixture()
        {
            auto& scenes = SceneSystem::Get();
            while (!scenes.LoadedScenes().empty())
                scenes.UnloadScene(scenes.LoadedScenes().front().name);
            EntityManager& active = EntityManager::Active();
            // Destroying an entity takes its descendants too, so a later slot may already be empty
            // when the loop reaches it, and its id is passed on all the same.
            for (std::size_t i = 0; i < active.Records().size(); ++i)
                active.DestroyEntity(active.Records()[i].id);
        }
    };
}

TEST(SceneSystem, NamesAreNormalisedAndAScenesLoadsOnce)
{
    SceneFixture fixture;
    auto& scenes = SceneSystem::Get();
    for (const char* name : {"Level1", "level1.json", "LEVEL1.JSON"})
        EXPECT_EQ(SceneSystem::NormaliseName(name), "level1.json") << name;

    LogCapture log;
    EXPECT_TRUE(scenes.LoadScene("Level1"));
    EXPECT_TRUE(log.Contains("[Message]: Added level1.json to Scene System"));
    // The number of lines is kept to show that the refused second load logs nothing at all.
    const std::size_t lines = log.Texts().size();
    EXPECT_FALSE(scenes.LoadScene("LEVEL1.JSON"));
    EXPECT_EQ(log.Texts().size(), lines);
    // One message for two load calls: the refused one is not announced. The name carried is the
    // normalised one, whatever spelling the caller used.
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnSceneAdd:level1.json"});
    EXPECT_TRUE(scenes.IsLoaded("level1"));

    scenes.SwitchScene("level1");
    scenes.PostUpdate();
    // ActiveScene gives the name without its extension, while the log and the messages carry
    // level1.json.
    EXPECT_EQ(scenes.ActiveScene(), "level1");
    EXPECT_TRUE(log.Contains("[Message]: Applied Scene level1.json"));
}

TEST(SceneSystem, AppliedSceneFillsTheActiveWorldFromItsPreset)
{
    SceneFixture fixture;
    auto& scenes = SceneSystem::Get();
    ASSERT_TRUE(scenes.LoadScene("Level1"));
    scenes.SwitchScene("Level1");
    scenes.PostUpdate();

    EntityManager& active = EntityManager::Active();
    EXPECT_EQ(LiveEntities(), 3u);
    const EntityID player = EntityManager::FindEntityByName("Player");
    const EntityID torch = EntityManager::FindEntityByName("Torch");
    ASSERT_TRUE(active.IsLive(player));
    ASSERT_TRUE(active.IsLive(torch));
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(active, player)->text, "Player");
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(active, player)->position.y, 64.0f);
    // The archetype's own Transform wins; the base gives the Tag it lacks; the preset's parent
    // positions are links between the scene's entities: the torch hangs from the ground, the ground
    // from the player.
    const EntityID ground = EntityManager::FindEntityByName("Ground");
    auto* torchTransform = EntityGetComponent<ECS::Transform>(active, torch);
    EXPECT_EQ(torchTransform->position.x, -192.0f);
    EXPECT_EQ(torchTransform->parent, ground);
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(active, ground)->parent, player);
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(active, player)->children, std::set<EntityID>{ground});
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(active, torch)->text, "Light");

    // Playing changes the active world; a reload brings the stored state back with new ids.
    EntityGetComponent<ECS::Transform>(active, torch)->position.x = 5.0f;
    active.DestroyEntity(player); // and its descendants
    EXPECT_FALSE(active.IsLive(torch));
    // Destroying the player has emptied the world, as the ground and the torch hang below it. This
    // stray entity shows that a reload replaces the world instead of adding to it: 3 entities are
    // expected afterwards, not 4.
    active.CreateEntity();
    scenes.Reload();
    scenes.PostUpdate();
    EXPECT_EQ(LiveEntities(), 3u);
    const EntityID reloadedTorch = EntityManager::FindEntityByName("Torch");
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(active, reloadedTorch)->parent, EntityManager::FindEntityByName("Ground"));
    // Ids held from before a reload do not name the rebuilt entities, so they have to be looked up
    // again.
    EXPECT_NE(reloadedTorch, torch);
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(active, reloadedTorch)->position.x, -192.0f);
    EXPECT_TRUE(active.IsLive(EntityManager::FindEntityByName("Player")));
}

TEST(SceneSystem, AScenePastTheEntityLimitIsCutWithOneErrorCountingWhatWasLeftOut)
{
    // No fixture is needed: the preset is made in memory and the world is a local one. With a
    // limit of 4096 the list has 4101 entries, so 4096 are created and 5 are reported, in one line
    // and not in five. The capture has to start before the world is constructed, since that is
    // when the line is logged.
    ECS::ScenePreset preset;
    preset.entities.resize(EntityManager::MaxEntities + 5);
    LogCapture log;
    const EntityManager world(preset);
    EXPECT_EQ(world.Records().size(), EntityManager::MaxEntities);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Error]: Cannot create entity: a world holds at most 4096 "
                                                    "entities. 5 entities of the scene were left out."});
}

TEST(SceneSystem, SwitchesRequestedInOneFrameApplyInReverseOrder)
{
    SceneFixture fixture;
    auto& scenes = SceneSystem::Get();
    ASSERT_TRUE(scenes.LoadScene("a"));
    ASSERT_TRUE(scenes.LoadScene("b"));
    // The two loads were announced as well; they are dropped so that the comparison below sees
    // switches only.
    Heard().clear();

    LogCapture log;
    // A scene that is not loaded is refused at the request, so it never reaches the queue.
    scenes.SwitchScene("x");
    EXPECT_TRUE(log.Contains("[Message]: Scene: x.json not found"));
    EXPECT_TRUE(scenes.PendingSwitches().empty());

    scenes.SwitchScene("a");
    scenes.SwitchScene("B");
    EXPECT_EQ(scenes.ActiveScene(), ""); // nothing applies before PostUpdate
    scenes.PostUpdate();
    // The queue holds a, then b, and is applied from its end, so the scene requested first is the
    // one left active. The single live entity confirms it: a has one, b would have given two, and
    // both together three.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnSceneSwitch:b.json", "OnSceneSwitch:a.json"}));
    EXPECT_EQ(scenes.ActiveScene(), "a");
    EXPECT_EQ(LiveEntities(), 1u);
    EXPECT_TRUE(scenes.PendingSwitches().empty());
}

TEST(SceneSystem, UnloadForgetsTheSceneButNotTheActiveWorld)
{
    SceneFixture fixture;
    auto& scenes = SceneSystem::Get();
    ASSERT_TRUE(scenes.LoadScene("a"));
    ASSERT_TRUE(scenes.LoadScene("b"));
    scenes.SwitchScene("a");
    scenes.PostUpdate();
    Heard().clear();

    // A pending switch goes with its scene.
    scenes.SwitchScene("b");
    // The switch to b has not been applied yet. Unloading b must take it out of the queue, or
    // PostUpdate would try to apply a scene that is gone.
    LogCapture log;
    EXPECT_TRUE(scenes.UnloadScene("B.json"));
    EXPECT_TRUE(log.Contains("[Message]: Unloaded Scene: b.json"));
    EXPECT_TRUE(scenes.PendingSwitches().empty());
    EXPECT_EQ(scenes.ActiveScene(), "a");

    EXPECT_TRUE(scenes.UnloadScene("a"));
    // The active name is cleared, yet the entity built from the scene stays alive. With no active
    // name, Reload has nothing to queue.
    EXPECT_EQ(scenes.ActiveScene(), "");
    EXPECT_EQ(LiveEntities(), 1u);
    scenes.Reload();
    EXPECT_TRUE(scenes.PendingSwitches().empty());
    EXPECT_FALSE(scenes.UnloadScene("a"));
    EXPECT_TRUE(log.Contains("[Message]: Scene: a.json not found"));
    // Two messages for three unload calls: the failed second unload of a is logged but not
    // announced.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnSceneUnload:b.json", "OnSceneUnload:a.json"}));
}

TEST(SceneSystem, AppendCopiesEntitiesAndParentsTheNewRoots)
{
    SceneFixture fixture;
    auto& scenes = SceneSystem::Get();
    EntityManager& active = EntityManager::Active();

    scenes.AppendToActiveScene("LEVEL1"); // loaded on demand
    // The second append finds the scene loaded already and copies it again, which gives 3 + 3 = 6
    // entities. Appending leaves the active name alone.
    scenes.AppendToActiveScene("level1.json");
    EXPECT_EQ(LiveEntities(), 6u);
    EXPECT_EQ(scenes.ActiveScene(), "");

    const EntityID holder = active.CreateEntity();
    // This pointer is read again after the append has created another Transform, so the test
    // relies on the component keeping its address.
    auto* parent = EntityManager::AddComponent<ECS::Transform>(active, holder);
    parent->position = {100.0f, 0.0f, 0.0f};
    scenes.AppendToActiveSceneAndParent("a", parent);
    const EntityID a = EntityManager::FindEntityByName("A");
    ASSERT_TRUE(active.IsLive(a));
    // The link is checked from both ends: the new root names the holder as its parent, and the
    // holder lists the new root among its children.
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(active, a)->parent, holder);
    EXPECT_EQ(parent->children.count(a), 1u);

    LogCapture log;
    scenes.AppendToActiveScene("nothing");
    EXPECT_TRUE(log.Contains("[Error]: Cannot append invalid scene : nothing"));
    // Six entities from the two appends, the holder and A make 8, so the failed append added
    // nothing.
    EXPECT_EQ(LiveEntities(), 8u);
}

TEST(SceneSystem, OnlyScenePresetsLoadAsScenes)
{
    SceneFixture fixture;
    LogCapture log;
    // The name does resolve to a file, but to an archetype. The reverse is checked further down:
    // instantiating a scene file gives an invalid id, while the archetype file yields a live
    // entity in the active world.
    EXPECT_FALSE(SceneSystem::Get().LoadScene("torch"));
    EXPECT_FALSE(SceneSystem::Get().IsLoaded("torch"));
    EXPECT_TRUE(log.Contains("[Warning]: Scene: torch.json is not a scene preset"));
    EXPECT_FALSE(EntityManager::Instantiate("a.json").IsValid());
    const EntityID torch = EntityManager::Instantiate("torch.json");
    ASSERT_TRUE(EntityManager::Active().IsLive(torch));
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(EntityManager::Active(), torch)->text, "Light");
}

TEST(SceneSystem, AFailedLoadSaysWhy)
{
    SceneFixture fixture;
    // The text stops in the middle of the object, so the file has a findable name but cannot be
    // parsed.
    fixture.Write("Content/Scenes/Broken.json", R"({"Type": "ScenePreset", "Data": )");
    // A second a.json in another folder makes the bare name ambiguous. The database is loaded
    // again below so that it knows both new files.
    fixture.Write("Content/Other/a.json", "{}");
    AssetDatabase::Get().Load();
    // Needed by the last case, where B.JSON must meet a scene that is loaded already.
    ASSERT_TRUE(SceneSystem::Get().LoadScene("b"));
    const std::pair<const char*, const char*> cases[] = {
        {"nothing", "no file has that name"},
        {".\\content\\scenes\\nothing.json", "no file has that name"},
        {"a", "more than one file has that name"},
        {"broken", "its file could not be loaded"},
        {"torch", "it is of type Archetype, not a scene preset"},
        {"B.JSON", "it is loaded already"},
    };
    for (const auto& [name, why] : cases)
    {
        // A fresh string for each case, so a reason left by the previous one cannot satisfy the
        // check.
        std::string reason;
        EXPECT_FALSE(SceneSystem::Get().LoadScene(name, reason)) << name;
        EXPECT_EQ(reason, why) << name;
    }
}

TEST(Archetype, SelfReferenceLoadsWithoutItsBaseAndInstantiates)
{
    AssetTests::ContentFixture fixture;
    // The base path names the very file being written, which makes the archetype its own base.
    fixture.Write("Content/Archetypes/Loop.json",
                  SceneJson::Archetype("Loop", {SceneJson::Tag("L")}, ".\\content\\archetypes\\loop.json").dump());
    fixture.StartAssets();
    LogCapture log;
    auto* loop = static_cast<ECS::Archetype*>(AssetManager::Get().GetAsset("loop.json"));
    ASSERT_NE(loop, nullptr);
    // The link is dropped and something is logged, but the archetype itself still loads. Its own
    // Tag and name are enough to build an entity in a separate world.
    EXPECT_EQ(loop->BaseArchetype, nullptr);
    EXPECT_FALSE(log.Texts().empty());
    EntityManager world;
    const EntityID id = world.InstantiateArchetype(*loop);
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(world, id)->text, "L");
    EXPECT_EQ(EntityGetComponent<ECS::NameComponent>(world, id)->name, "Loop");
}

// A stored "-Infinity" or "NaN" would take the entity out of every picture: the scene loads with one
// warning that names the entity and its values, which read as neutral ones.
TEST(SceneSystem, ATransformHoldingNumbersThatAreNotFiniteLoadsNeutralWithOneWarning)
{
    SceneFixture fixture;
    using namespace SceneJson;
    json broken = Transform(0, 5);
    // Every value sits in its own envelope, so each step down passes through a "Data" key. The
    // rotation and scale are added whole because Transform does not write them.
    broken["Data"]["position"]["Data"]["x"]["Data"] = "-Infinity";
    broken["Data"]["rotation"] = Env("float", "NaN");
    broken["Data"]["scale"] = Env("vec2", {{"x", Env("float", "Infinity")}, {"y", Env("float", 2.0)}});
    fixture.Write("Content/Scenes/Lost.json",
                  Scene({Archetype("Fine", {Transform(1, 1)}), Archetype("Player", {broken})}).dump());
    AssetDatabase::Get().Load();

    LogCapture log;
    ASSERT_TRUE(SceneSystem::Get().LoadScene("Lost"));
    std::vector<std::string> warnings;
    // A match at position 0 keeps only lines that begin with the warning prefix; other lines are
    // ignored.
    for (const std::string& text : log.Texts())
        if (text.rfind("[Warning]: ", 0) == 0)
            warnings.push_back(text);
    ASSERT_EQ(warnings.size(), 1u);
    // Entities are counted from 0: Fine is entity 0 and Player entity 1.
    EXPECT_NE(warnings[0].find("entity 1 \"Player\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("position x, scale x, rotation"), std::string::npos) << warnings[0];

    const auto* preset = static_cast<const ECS::ScenePreset*>(AssetManager::Get().GetAsset("Lost.json"));
    ASSERT_NE(preset, nullptr);
    const auto* transform = preset->entities[1].GetComponent<ECS::Transform>();
    // Only the bad numbers are replaced, each by what is neutral for its field: 0 for position x
    // and for the rotation, 1 for scale x. The finite 5 and 2 beside them are kept.
    EXPECT_EQ(transform->position, glm::vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(transform->scale, glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(transform->rotation, 0.0f);
}

// The editor draws a scene from its preset, the game from the world it builds: both place every entity
// alike, parents by their positions in the list (whatever the order), and a loop of parents reads as
// roots in both, with a warning when the game builds it.
TEST(SceneSystem, TheGameBuildsTheParentLinksTheEditorShows)
{
    SceneFixture fixture;
    using namespace SceneJson;
    json spun = Transform(10, 0);
    spun["Data"]["rotation"] = Env("float", 1.5707964);
    spun["Data"]["scale"] = Env("vec2", {{"x", Env("float", 2.0)}, {"y", Env("float", 3.0)}});
    // Positions in this list: Grandchild 0 hangs from 1, Child 1 from 2, Root 2 from nothing. Loop
    // A 3 and Loop B 4 name each other, Self 5 names itself, and Hanger 6 hangs from 3. The first
    // two come before their parents on purpose of the check: links may point forwards.
    fixture.Write("Content/Scenes/Family.json",
                  Scene({Archetype("Grandchild", {Transform(1, 1, 1)}), Archetype("Child", {Transform(4, 0, 2)}),
                         Archetype("Root", {spun}), Archetype("Loop A", {Transform(7, 7, 4)}),
                         Archetype("Loop B", {Transform(8, 8, 3)}), Archetype("Self", {Transform(5, 5, 5)}),
                         Archetype("Hanger", {Transform(0, -1, 3)})})
                      .dump());
    AssetDatabase::Get().Load();

    auto* preset = static_cast<ECS::ScenePreset*>(AssetManager::Get().GetAsset("Family.json"));
    ASSERT_NE(preset, nullptr);
    // This fills in the global values on the preset's side. The world's side gets its own from
    // TransformSystem, which has to run after PostUpdate has built the entities.
    preset->UpdateTransforms();

    LogCapture log;
    auto& scenes = SceneSystem::Get();
    ASSERT_TRUE(scenes.LoadScene("Family"));
    scenes.SwitchScene("Family");
    scenes.PostUpdate();
    TransformSystem::Get().Update();
    EXPECT_TRUE(log.Contains("[Warning]: Entity 3 \"Loop A\" of a scene stays a root: its parent, entity 4, is one "
                             "of its own descendants"));

    EntityManager& active = EntityManager::Active();
    for (const ECS::Archetype& entity : preset->entities)
    {
        const auto* shown = entity.GetComponent<ECS::Transform>();
        // The two sides are matched by name, so each name in this scene has to be unique.
        const auto* built = EntityGetComponent<ECS::Transform>(active, EntityManager::FindEntityByName(entity.name));
        ASSERT_NE(built, nullptr) << entity.name;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(built->globalPosition[axis], shown->globalPosition[axis], 1e-4f) << entity.name;
        EXPECT_NEAR(built->globalScale.x, shown->globalScale.x, 1e-5f) << entity.name;
        EXPECT_NEAR(built->globalScale.y, shown->globalScale.y, 1e-5f) << entity.name;
        EXPECT_NEAR(built->globalRotation, shown->globalRotation, 1e-5f) << entity.name;
    }
    // The grandchild hangs below the spun, scaled root through the child.
    const auto* grandchild = preset->entities[0].GetComponent<ECS::Transform>();
    // Traced: the child at (4, 0) plus the grandchild's (1, 1) gives (5, 1) in the root's space.
    // The scale (2, 3) makes it (10, 3), the quarter turn (-3, 10), and the root's position (10,
    // 0) brings it to (7, 10).
    EXPECT_NEAR(grandchild->globalPosition.x, 10.0f - 3.0f * 1.0f, 1e-4f);
    EXPECT_NEAR(grandchild->globalPosition.y, 2.0f * (4.0f + 1.0f), 1e-4f);
    // The loop's entities are roots; the entity hanging from it keeps its link.
    EXPECT_EQ(preset->entities[3].GetComponent<ECS::Transform>()->globalPosition, glm::vec3(7.0f, 7.0f, 0.0f));
    EXPECT_FALSE(EntityGetComponent<ECS::Transform>(active, EntityManager::FindEntityByName("Self"))->parent.IsValid());
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(active, EntityManager::FindEntityByName("Hanger"))->parent,
              EntityManager::FindEntityByName("Loop A"));
}
