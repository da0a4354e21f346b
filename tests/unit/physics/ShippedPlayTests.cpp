#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "ai/BehaviorSystem.h"
#include "ai/PerceptionSystem.h"
#include "assets/AssetManager.h"
#include "assets/SceneSystem.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/System.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "graphics/render/Graphics.h"
#include "physics/Collider.h"
#include "physics/CollisionSystem.h"
#include "physics/Physics.h"
#include "physics/PhysicsScriptCalls.h"
#include "physics/PhysicsScriptHooks.h"
#include "physics/PhysicsSystem.h"
#include "physics/TriggerSystem.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptReload.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

namespace ShippedPlayTestsLocal
{
    // The first system of the loop: it presses keys for the frame about to run and says how long the
    // frame takes, so the fixed steps after it run as they would at that frame rate.
    class ScriptedPlayer : public System
    {
    public:
        ScriptedPlayer() : System("Scripted player") {}
        bool Startup() override { return true; }
        void Shutdown() override {}
        void Update() override
        {
            if (!frame(seconds))
                Engine::Quit();
            const double length = next();
            seconds += length;
            now += static_cast<std::int64_t>(length * 1e9);
        }
        std::function<bool(double)> frame;
        std::function<double()> next;
        double seconds = 0.0;
        std::int64_t now = 0;
    };

    void PressKey(int key, bool down) { Input::KeyCallback(nullptr, key, 0, down ? GLFW_PRESS : GLFW_RELEASE, 0); }

    void TapKey(int key)
    {
        PressKey(key, true);
        PressKey(key, false);
    }
}
using namespace ShippedPlayTestsLocal;

// The shipped game's scenes with their scripts, played through the engine's own loop by a scripted
// player whose key presses go through the input callbacks, at whatever frame rate a test chooses.
class ShippedPlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::create_directories(content.Root() / "Content");
        for (const char* folder : {"Scenes", "Archetypes", "BehaviorTrees", "Scripts", "Shapes"})
            fs::copy(fs::path(MARROWFEN_SOURCE_DIR) / "Content" / folder, content.Root() / "Content" / folder,
                     fs::copy_options::recursive);
        InstallPhysicsScriptHooks();
        ASSERT_TRUE(ScriptingSystem::Get().Startup());
        content.StartAssets();
        SceneSystem::Get().Startup();
        // As the game does before its entry scene: script data follows the current scripts.
        ScriptReload::ReloadModifiedScripts();
        static const bool started = [] {
            return CollisionSystem::Get().Startup() && PhysicsSystem::Get().Startup() && TriggerSystem::Get().Startup();
        }();
        ASSERT_TRUE(started);
        ASSERT_TRUE(TransformSystem::Get().Startup());
        ASSERT_TRUE(BehaviorSystem::Get().Startup());
        Input::ResetForTests();
        Input::AddAction(GLFW_KEY_SPACE, "Jump", false); // as config.cfg binds it
        Time::SetTimeScale(1.0f);
        PhysicsSystem::Get().gravity = -2600.0f;
    }

    void TearDown() override
    {
        Engine::ResetForTests();
        Input::ResetForTests();
        for (EntityID id : ECS::View<>(world))
            world.DestroyEntity(id);
        for (const char* scene : {"MainScene", "Cellar"})
            if (SceneSystem::Get().IsLoaded(scene))
                SceneSystem::Get().UnloadScene(scene);
        BehaviorSystem::Get().Shutdown();
        PhysicsScriptCalls::Get() = {};
        ScriptingSystem::Get().Shutdown();
    }

    void Switch(const std::string& scene)
    {
        SceneSystem& scenes = SceneSystem::Get();
        ASSERT_TRUE(scenes.IsLoaded(scene) || scenes.LoadScene(scene));
        scenes.SwitchScene(scene);
        scenes.PostUpdate();
    }

    // Frames until `frame` (called at the start of each, with the game time) returns false; `length`
    // gives each frame's length in seconds.
    void Play(std::function<double()> length, std::function<bool(double)> frame)
    {
        Engine::ResetForTests();
        ScriptedPlayer player;
        player.frame = std::move(frame);
        player.next = std::move(length);
        Engine::SetClock([&player] { return player.now; });
        Engine::AddSystem(&player);
        for (System* system : std::initializer_list<System*>{
                 &SceneSystem::Get(), &ScriptingSystem::Get(), &BehaviorSystem::Get(), &TransformSystem::Get(),
                 &CollisionSystem::Get(), &PhysicsSystem::Get(), &PerceptionSystem::Get(), &TriggerSystem::Get()})
            Engine::AddSystem(system);
        Engine::Run();
        Engine::ResetForTests();
    }

    static std::function<double()> Fps(double rate)
    {
        return [rate] { return 1.0 / rate; };
    }

    EntityID Find(const char* name) const { return EntityManager::FindEntityByName(name); }
    glm::vec2 At(const char* name) const
    {
        const auto* transform = EntityGetComponent<ECS::Transform>(world, Find(name));
        return transform != nullptr ? glm::vec2(transform->globalPosition) : glm::vec2(NAN);
    }
    glm::vec2 HalfOf(const char* name) const
    {
        return EntityGetComponent<ECS::Transform>(world, Find(name))->scale;
    }
    void Place(const char* name, glm::vec2 position) const
    {
        EntityGetComponent<ECS::Transform>(world, Find(name))->SetGlobalPosition({position, 0.0f});
    }
    // Frees every slot of the world (at least a scene's worth), the highest first, once the slots
    // free from before are taken: a scene switched to next gives the first entities of its list
    // (the hall's player) the highest slots, so the collision step meets them after the rest.
    void FreeSlotsHighestFirst() const
    {
        const std::size_t slots = world.Records().size();
        while (world.Records().size() == slots || world.Records().size() < 128)
            world.CreateEntity();
        std::vector<EntityID> live;
        for (EntityID id : ECS::View<>(world))
            live.push_back(id);
        std::sort(live.begin(), live.end(), [](EntityID a, EntityID b) { return a.Index() > b.Index(); });
        for (EntityID id : live)
            world.DestroyEntity(id);
    }
    // What the guard's alarm does to the gate's script (its onAlarm): true drops it shut.
    void Alarm(bool raised) const
    {
        if (auto* script = EntityGetComponent<ECS::ScriptComponent>(world, Find("Gate")))
            script->Data.table.Set("shut", raised);
    }

    AssetTests::ContentFixture content;
    EntityManager& world = EntityManager::Active();
};

// Walking right from the start and jumping over the first crates landed the player on Crate 3 with
// its side against Crate 4 (as placed here), where a contact no deeper than rounding took every
// walk and the crate under it every jump. From there it walks both ways and jumps. (Crate 5, which
// falls at the start where the walks take the player, is put out of the way.)
TEST_F(ShippedPlay, ThePlayerBetweenTwoCratesStandingOnOneWalksAndJumpsAway)
{
    Switch("MainScene");
    Place("Crate 3", {200.0f, -360.9f});
    Place("Crate 4", {263.3f, -296.1f});
    Place("Crate 5", {-500.0f, -365.8f});
    Place("Player", {206.3f, -274.1f});
    struct Move
    {
        int key;
        float x, y; // how far it must get
    };
    for (const Move move : {Move{GLFW_KEY_RIGHT, 20.0f, 0.0f}, Move{GLFW_KEY_LEFT, -20.0f, 0.0f},
                            Move{GLFW_KEY_SPACE, 0.0f, 100.0f}})
    {
        const glm::vec2 from = At("Player");
        glm::vec2 reached = from;
        // Pressed against the crate first, as it lands there.
        Play(Fps(60), [&](double t) {
            if (t == 0.0)
                PressKey(move.key, true);
            const glm::vec2 d = At("Player") - from;
            reached = {move.x < 0.0f ? std::min(reached.x, d.x) : std::max(reached.x, d.x), std::max(reached.y, d.y)};
            return t < 0.5;
        });
        PressKey(move.key, false);
        SCOPED_TRACE(move.key);
        if (move.x != 0.0f)
        {
            EXPECT_GE(reached.x / move.x, 1.0f) << "stuck at " << from.x << ", " << from.y;
        }
        if (move.y != 0.0f)
        {
            EXPECT_GE(reached.y, move.y) << "no jump from " << from.x << ", " << from.y;
        }
        Play(Fps(60), [&](double t) { return t < 1.0; }); // lands again
    }
}

// A key pressed and let go between two frames (0.67 s at 1.5 frames a second) still walks, about
// as far as a tap does (a tenth of a second at 400 units a second), not for the whole frame.
TEST_F(ShippedPlay, AKeyTapShorterThanAFrameWalks)
{
    Switch("Cellar");
    int frames = 0;
    float before = 0.0f;
    Play(Fps(60), [&](double) { return ++frames < 60; }); // lands on the floor
    before = At("Player").x;
    frames = 0;
    Play(Fps(1.5), [&](double) {
        if (++frames == 2)
            TapKey(GLFW_KEY_LEFT);
        return frames < 4;
    });
    EXPECT_LT(At("Player").x, before - 30.0f);
    EXPECT_GT(At("Player").x, before - 60.0f);
}

// Under the cellar's West Ledge the 96-unit player stands on the floor, not pressed into it.
TEST_F(ShippedPlay, ThePlayerFitsUnderTheCellarsWestLedge)
{
    Switch("Cellar");
    const glm::vec2 ledge = At("West Ledge");
    const float floor = At("Ground").y + HalfOf("Ground").y;
    Place("Player", {ledge.x, floor + HalfOf("Player").y});
    float lowest = 1e9f;
    Play(Fps(60), [&](double t) {
        lowest = std::min(lowest, At("Player").y - HalfOf("Player").y);
        return t < 1.0;
    });
    EXPECT_NEAR(At("Player").x, ledge.x, 1.0f);
    EXPECT_GT(lowest, floor - 1.5f); // a resting body is a little inside the floor
}

// The hall's walls hold at any height: a jump from the gate's top (where the gate lifts a body
// that stood on it while shut) rises above the stones, and walking on from there against either
// wall, at any frame rate, keeps the player inside.
TEST_F(ShippedPlay, AtTheHeightOfAJumpFromTheGatesTopTheWallsHold)
{
    Switch("MainScene");
    const float top = At("Gate").y + HalfOf("Gate").y; // the open gate's top
    const glm::vec2 half = HalfOf("Player");
    for (const char* wall : {"Left Wall", "Right Wall"})
        for (const int rate : {60, 1})
        {
            SCOPED_TRACE(std::string(wall) + " at " + std::to_string(rate) + " frames per second");
            const float side = At(wall).x > 0.0f ? 1.0f : -1.0f;
            const float inner = std::fabs(At(wall).x) - HalfOf(wall).x;
            // Feet 120 units above the gate's top, beside the wall.
            Place("Player", {side * (inner - half.x - 1.0f), top + 120.0f + half.y});
            float farthest = 0.0f;
            int frames = 0;
            Play(Fps(rate), [&](double t) {
                if (frames++ == 0)
                    PressKey(side > 0.0f ? GLFW_KEY_RIGHT : GLFW_KEY_LEFT, true);
                farthest = std::max(farthest, side * At("Player").x + half.x);
                return t < 3.0 && SceneSystem::Get().ActiveScene() == "mainscene";
            });
            PressKey(GLFW_KEY_RIGHT, false);
            PressKey(GLFW_KEY_LEFT, false);
            EXPECT_LE(farthest, inner + 0.01f) << "the player left the hall";
            Switch("MainScene");
        }
}

// The gate guards the way into the cellar: shut, it holds a player who walks at it; open, the
// player walks under it into the doorway behind it and the cellar is the scene.
TEST_F(ShippedPlay, TheOpenGateLetsThePlayerThroughIntoTheCellar)
{
    Switch("MainScene");
    // No guard about: the gate is moved here alone.
    world.DestroyEntity(Find("Guard"));
    const glm::vec2 gate = At("Gate");
    Place("Player", {gate.x - 200.0f, At("Player").y});
    float farthest = -1e9f;
    Play(Fps(30), [&](double t) {
        if (t == 0.0)
            PressKey(GLFW_KEY_RIGHT, true);
        else
            Alarm(true); // once the gate's script has started
        farthest = std::max(farthest, At("Player").x);
        return t < 3.0;
    });
    EXPECT_EQ(SceneSystem::Get().ActiveScene(), "mainscene");
    EXPECT_LT(farthest, gate.x - HalfOf("Gate").x);

    Alarm(false);
    Play(Fps(30), [&](double t) { return t < 6.0 && SceneSystem::Get().ActiveScene() == "mainscene"; });
    PressKey(GLFW_KEY_RIGHT, false);
    EXPECT_EQ(SceneSystem::Get().ActiveScene(), "cellar");
}

// Random play left Crate 4 lying on Crate 5, pushed 13 units into the crate stop by the player, who
// stands on Crate 5 walking right against it. With the crates before the player in the collision
// step (as after trips between the scenes) their contacts with it are their own, which the player's
// script never hears and which leave it ungrounded: squeezed, Crate 5 holds the player deeper than
// any contact of its own says, or alone.
// Still held right, a jump takes it over the crates and on into the cellar, at any frame rate.
TEST_F(ShippedPlay, AJumpTakesThePlayerOverCratesItSqueezesAgainstTheCrateStop)
{
    for (const int rate : {60, 20, 4, 1})
    {
        SCOPED_TRACE(std::to_string(rate) + " frames per second");
        FreeSlotsHighestFirst();
        Switch("MainScene");
        ASSERT_LT(Find("Crate 5").Index(), Find("Player").Index());
        ASSERT_TRUE(world.IsLive(Find("Crate Stop")));
        world.DestroyEntity(Find("Guard")); // the gate stays up
        const float stop = At("Crate Stop").x - HalfOf("Crate Stop").x;
        const float floor = At("Floor").y + HalfOf("Floor").y;
        const float top = floor + 2.0f * HalfOf("Crate 5").y - 1.0f; // Crate 5 a unit into the floor
        Place("Crate 5", {stop - 50.0f, top - HalfOf("Crate 5").y});
        Place("Crate 4", {stop - HalfOf("Crate 4").x + 13.3f, top + HalfOf("Crate 4").y - 0.3f});
        Place("Player", {At("Crate 4").x - HalfOf("Crate 4").x - HalfOf("Player").x, top + HalfOf("Player").y - 0.2f});
        Play(Fps(rate),
             [&](double t)
             {
                 if (t == 0.0)
                     PressKey(GLFW_KEY_RIGHT, true);
                 else if (t >= 1.0 && t - 1.0 < 1.0 / rate)
                     TapKey(GLFW_KEY_SPACE);
                 return t < 5.0 && SceneSystem::Get().ActiveScene() == "mainscene";
             });
        PressKey(GLFW_KEY_RIGHT, false);
        EXPECT_EQ(SceneSystem::Get().ActiveScene(), "cellar");
    }
}

// Whatever the player does with the crates, the way to the door stays open: after random play (walks
// both ways, more often right, and jumps, for 5 to 44 s at 60, 20, 4 or 1 frames a second, the guard
// on its rounds), holding right and jumping whenever the walk makes no headway reaches the cellar.
TEST_F(ShippedPlay, WhateverIsDoneWithTheCratesTheWayToTheDoorStaysOpen)
{
    const char* crates[] = {"Crate 1", "Crate 2", "Crate 3", "Crate 4", "Crate 5"};
    std::vector<std::string> blocked;
    for (int seed = 0; seed < 40; ++seed)
    {
        Switch("MainScene");
        std::mt19937 random(seed);
        const double rate = std::array{60.0, 20.0, 4.0, 1.0}[seed % 4];
        const double playing = 5.0 + random() % 40;
        double holdEnds = 0.0, headway = 0.0, jumped = -1.0;
        float farthest = -1e9f;
        Play(Fps(rate),
             [&](double t)
             {
                 if (SceneSystem::Get().ActiveScene() != "mainscene")
                     return false;
                 if (t < playing)
                 {
                     if (t >= holdEnds)
                     {
                         PressKey(GLFW_KEY_LEFT, false);
                         PressKey(GLFW_KEY_RIGHT, false);
                         if (const int way = static_cast<int>(random() % 4) - 1; way != 0)
                             PressKey(way < 0 ? GLFW_KEY_LEFT : GLFW_KEY_RIGHT, true);
                         holdEnds = t + 0.2 + (random() % 2800) / 1000.0;
                     }
                     if (random() % 5 == 0)
                         TapKey(GLFW_KEY_SPACE);
                     headway = t;
                     return true;
                 }
                 if (farthest == -1e9f)
                 {
                     PressKey(GLFW_KEY_LEFT, false);
                     PressKey(GLFW_KEY_RIGHT, true);
                     farthest = At("Player").x;
                 }
                 if (At("Player").x > farthest + 2.0f)
                 {
                     farthest = At("Player").x;
                     headway = t;
                 }
                 if (t - headway > 0.5 && t - jumped > 1.0)
                 {
                     TapKey(GLFW_KEY_SPACE);
                     jumped = t;
                 }
                 return t < playing + 60.0;
             });
        PressKey(GLFW_KEY_LEFT, false);
        PressKey(GLFW_KEY_RIGHT, false);
        if (SceneSystem::Get().ActiveScene() == "mainscene")
        {
            std::string where = "seed " + std::to_string(seed) + ": the player at " + std::to_string(At("Player").x) +
                                ", " + std::to_string(At("Player").y);
            for (const char* crate : crates)
                where += std::string(", ") + crate + " at " + std::to_string(At(crate).x) + ", " +
                         std::to_string(At(crate).y);
            blocked.push_back(where);
        }
    }
    EXPECT_TRUE(blocked.empty()) << blocked.size() << " of 40 never reached the cellar:\n"
                                 << ::testing::PrintToString(blocked);
}

// A door whose scene was renamed holds a name no scene has. The player standing in its doorway,
// through a restart of the hall, is told once why it leads nowhere, in the words the editor's rename
// uses for such a field; the door neither says it goes in nor tries (and fails) to load again.
TEST_F(ShippedPlay, ADoorToASceneThatIsNoMoreSaysSoOnce)
{
    TestSupport::LogCapture log;
    for (int visit = 0; visit < 2; ++visit)
    {
        Switch("MainScene");                // the second time as F5 starts it over
        world.DestroyEntity(Find("Guard")); // the gate stays up
        EntityGetComponent<ECS::ScriptComponent>(world, Find("Cellar Door"))->Data.table.Set("scene", "Crypt");
        Place("Player", At("Cellar Door"));
        Play(Fps(60), [&](double t) { return t < 15.0; });
        EXPECT_EQ(SceneSystem::Get().ActiveScene(), "mainscene");
    }
    std::vector<std::string> said;
    for (const std::string& text : log.Texts())
        if (text.find("Door:") != std::string::npos || text.find("crypt") != std::string::npos)
            said.push_back(text);
    ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[0], "[Error]: Shorthand not found: crypt.json: no file of that name under Content or EditorAssets");
    EXPECT_NE(said[1].find("[Warning]: Door: Cellar Door leads nowhere: no scene named \"Crypt\" loads"),
              std::string::npos)
        << said[1];
    EXPECT_NE(said[1].find("the door's scene = \"Crypt\""), std::string::npos) << said[1];
}

// A scripted player walks and jumps at random for minutes in each scene, at frame rates from 60
// down to under one a second, while the gate drops and rises at random: it is never held in
// place both ways (a hold of each direction that moves it not at all), and no body leaves the walls.
TEST_F(ShippedPlay, RandomPlayNeverHoldsThePlayerAndKeepsEveryBodyInside)
{
    struct Room
    {
        const char* scene;
        float inner; // the walls' inner faces, each side of x 0
        float floor;
    };
    for (const Room room : {Room{"MainScene", 720.0f, -400.0f}, Room{"Cellar", 1000.0f, -410.0f}})
    {
        SCOPED_TRACE(room.scene);
        Switch(room.scene);
        const std::string active = SceneSystem::Get().ActiveScene();
        std::mt19937 random(49);
        int direction = 0;
        double holdEnds = 0.0, holdStarted = 0.0;
        glm::vec2 holdFrom{};
        std::vector<std::pair<int, double>> holds; // direction and how far each hold moved the player
        std::vector<std::string> escapes;
        Play(
            [&random] { return random() % 2 == 0 ? 1.0 / 60.0 : 0.05 + (random() % 1000) / 1000.0 * 1.5; },
            [&](double t) {
                if (SceneSystem::Get().ActiveScene() != active)
                {
                    // The doorway behind the gate leads to the cellar: back to this scene.
                    SceneSystem::Get().SwitchScene(room.scene);
                    return true;
                }
                const glm::vec2 at = At("Player");
                for (EntityID id : ECS::View<ECS::Physics, ECS::Transform, ECS::NameComponent>(world))
                {
                    const glm::vec2 p(EntityGetComponent<ECS::Transform>(world, id)->globalPosition);
                    // A body pressed against a wall may be inside it a little, never with its centre.
                    if (std::fabs(p.x) > room.inner || p.y < room.floor - 40.0f)
                        escapes.push_back(EntityGetComponent<ECS::NameComponent>(world, id)->name + " at " +
                                          std::to_string(p.x) + ", " + std::to_string(p.y) + " after " +
                                          std::to_string(t) + " s");
                }
                if (t >= holdEnds)
                {
                    if (direction != 0 && t - holdStarted >= 0.5)
                        holds.emplace_back(direction, glm::length(at - holdFrom));
                    PressKey(GLFW_KEY_LEFT, false);
                    PressKey(GLFW_KEY_RIGHT, false);
                    direction = static_cast<int>(random() % 3) - 1;
                    if (direction != 0)
                        PressKey(direction < 0 ? GLFW_KEY_LEFT : GLFW_KEY_RIGHT, true);
                    holdStarted = t;
                    holdFrom = at;
                    holdEnds = t + 0.2 + (random() % 2800) / 1000.0;
                }
                if (random() % 4 == 0)
                    TapKey(GLFW_KEY_SPACE);
                if (world.IsLive(Find("Gate")) && random() % 6 == 0)
                    Alarm(random() % 2 == 0);
                return t < 180.0 && escapes.size() < 5;
            });
        EXPECT_TRUE(escapes.empty()) << escapes.front();
        // Held in place: a hold that did not move it, with the last hold the other way not moving it either.
        int heldInPlace = 0, lastMoveless = 0;
        for (const auto& [way, moved] : holds)
        {
            if (moved >= 1.0)
                lastMoveless = 0;
            else if (lastMoveless == -way)
                ++heldInPlace;
            else
                lastMoveless = way;
        }
        EXPECT_GT(holds.size(), 40u);
        EXPECT_EQ(heldInPlace, 0);
        PressKey(GLFW_KEY_LEFT, false);
        PressKey(GLFW_KEY_RIGHT, false);
    }
}

// Pushed right, a crate stops at the hall's invisible "Crate Stop" short of the gate. What holds it
// is drawn: a kerb stone lying on the floor exactly across the stop, and a crate pushed against it,
// slowly or at one frame in a quarter second, rests with its face on the kerb's.
TEST_F(ShippedPlay, ACratePushedRightRestsAgainstTheKerbDrawnAcrossTheCrateStop)
{
    for (const int rate : {60, 4})
    {
        SCOPED_TRACE(std::to_string(rate) + " frames per second");
        Switch("MainScene");
        const EntityID kerb = Find("Crate Stop Kerb");
        ASSERT_TRUE(world.IsLive(kerb)) << "nothing is drawn where the crates stop";
        const auto* drawn = EntityGetComponent<ECS::Graphics>(world, kerb);
        ASSERT_NE(drawn, nullptr);
        EXPECT_NE(drawn->layer, ECS::RenderLayer::UI);
        const glm::vec2 at = At("Crate Stop Kerb"), half = HalfOf("Crate Stop Kerb");
        const float stop = At("Crate Stop").x - HalfOf("Crate Stop").x;
        const float floor = At("Floor").y + HalfOf("Floor").y;
        EXPECT_FLOAT_EQ(at.x - half.x, stop);
        EXPECT_FLOAT_EQ(at.x + half.x, At("Crate Stop").x + HalfOf("Crate Stop").x);
        EXPECT_FLOAT_EQ(at.y - half.y, floor);
        // Low enough to read as a kerb the player steps over, high enough to be seen.
        EXPECT_GE(2.0f * half.y, 16.0f);
        EXPECT_LE(2.0f * half.y, HalfOf("Crate 5").y);

        world.DestroyEntity(Find("Guard"));
        Place("Crate 3", {-560.0f, floor + HalfOf("Crate 3").y});
        Place("Crate 4", {-480.0f, floor + HalfOf("Crate 4").y});
        Place("Crate 5", {stop - 140.0f, floor + HalfOf("Crate 5").y});
        Place("Player",
              {At("Crate 5").x - HalfOf("Crate 5").x - HalfOf("Player").x - 2.0f, floor + HalfOf("Player").y});
        Play(Fps(rate),
             [&](double t)
             {
                 if (t == 0.0)
                     PressKey(GLFW_KEY_RIGHT, true);
                 if (t >= 4.0)
                     PressKey(GLFW_KEY_RIGHT, false); // and it settles
                 return t < 5.0;
             });
        // Pressed against the stop it may sink in by up to one frame's push (6.7 units at 60 frames per
        // second; how deep depends on the order the contacts are met in), as a body resting on the floor does.
        EXPECT_NEAR(At("Crate 5").x + HalfOf("Crate 5").x, at.x - half.x, 7.0f);
        EXPECT_NEAR(At("Crate 5").y - HalfOf("Crate 5").y, floor, 2.0f);
    }
}

// As docs/lua-api.md says: every entity of a running scene is a copy of the scene's stored world, and
// a copy of a script component's data records no class name, so the running player's script reads
// ScriptComponent.name as "" although its script has started and runs as the class Greeter.
TEST_F(ShippedPlay, ARunningScriptsComponentRecordsNoClassName)
{
    Switch("MainScene");
    Play(Fps(60), [](double t) { return t < 0.1; }); // the scripts start
    const auto* script = EntityGetComponent<ECS::ScriptComponent>(world, Find("Player"));
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(script->started);
    ASSERT_NE(script->instance, nullptr);
    EXPECT_EQ(script->instance->name, "Greeter");
    EXPECT_EQ(script->Data.scriptClass, "");
}
