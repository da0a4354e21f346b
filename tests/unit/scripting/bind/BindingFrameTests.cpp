/*
 * Runs Lua snippets in the live scripting state and checks the results against the C++ objects
 * behind them: component ids, class metadata, entity ids, component lookup, stale references and
 * field access. The fixture starts the scripting system, creates an entity with a Transform and
 * publishes the entity as the Lua global `e`. Tests then go both ways: they change something
 * through C++ and read it with Eval, or change it with Run and inspect the C++ object. Both sides
 * share the active EntityManager and one Lua state, so Startup has to come before any use of
 * either helper.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/Camera.h"
#include "graphics/widgets/Button.h"
#include "graphics/render/Light.h"
#include "graphics/widgets/Slider.h"
#include "graphics/text/Text.h"
#include "physics/CollisionInfo.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"
#include "support/TestSupport.h"
#include "unit/scripting/LuaTestRunner.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace BindingFrameTestsLocal
{
    class BindingFrameTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(ScriptingSystem::Get().Startup());
            ASSERT_EQ(lua_gettop(L()), 0); // every registration step leaves the stack as it found it
            entity = EntityManager::Active().CreateEntity();
            transform = EntityManager::AddComponent<ECS::Transform>(EntityManager::Active(), entity);
            luabridge::Push(L(), entity);
            lua_setglobal(L(), "e");
        }
        // The Lua state goes first, so whatever references scripts still hold are dropped while
        // the entity exists. One test destroys the entity itself, so this can also receive an id
        // that is already destroyed.
        void TearDown() override
        {
            ScriptingSystem::Get().Shutdown();
            EntityManager::Active().DestroyEntity(entity);
        }

        // Read afresh on each call because Startup and Shutdown replace the state; a pointer kept
        // across tests would dangle.
        static lua_State* L() { return ScriptingSystem::luaState; }

        // Returns the error text, or an empty string when the chunk succeeds. Each call is its own
        // chunk: a Lua local is gone by the next call, so values needed later are stored in
        // globals such as `held` and `info`.
        static std::string Run(const std::string& code) { return LuaTest::Run(L(), code); }
        static luabridge::LuaRef Eval(const std::string& expression) { return LuaTest::Eval(L(), expression); }

        EntityID entity;
        // Kept to compare addresses: a lookup from Lua must give this very component, not a copy.
        ECS::Transform* transform = nullptr;
    };
} // namespace
using namespace BindingFrameTestsLocal;

TEST_F(BindingFrameTest, ComponentIdsOfTheRegisteredComponents)
{
    EXPECT_EQ(Eval("ComponentID.Transform").ToInteger(), 0);
    EXPECT_EQ(Eval("ComponentID.Tag").ToInteger(), 1);
    EXPECT_EQ(Eval("ComponentID.Graphics").ToInteger(), 2);
    // Camera and Light are compared with the id the C++ template reports rather than with a
    // literal, so a changed number does not fail the test as long as both sides agree.
    EXPECT_EQ(Eval("ComponentID.Camera").ToInteger(), ECS::ComponentId<ECS::Camera>());
    EXPECT_EQ(Eval("ComponentID.Light").ToInteger(), ECS::ComponentId<ECS::Light>());
    EXPECT_GE(Eval("ComponentID.Camera").ToInteger(), 19);
    EXPECT_EQ(Eval("ComponentID.Collider").ToInteger(), 4);
    EXPECT_EQ(Eval("ComponentID.Physics").ToInteger(), 5);
    EXPECT_EQ(Eval("ComponentID.Trigger").ToInteger(), 15);
    EXPECT_EQ(Eval("ComponentID.Text").ToInteger(), 6);
    EXPECT_EQ(Eval("ComponentID.Button").ToInteger(), 7);
    EXPECT_EQ(Eval("ComponentID.Slider").ToInteger(), 8);
    // A name that is not registered reads as nil instead of raising an error.
    EXPECT_TRUE(Eval("ComponentID.Behavior == nil and ComponentID.Perception == nil").ToBool());
}

TEST_F(BindingFrameTest, EveryClassHasItsSpecialMembersOnTheClassAndItsMetatable)
{
    struct Case
    {
        const char* luaName;
        // Differs from the Lua name for two classes: Entity reports EntityID and Trigger reports
        // TriggerComponent.
        const char* reflectedName;
    };
    for (const Case& c : {Case{"vec2", "vec2"}, Case{"vec3", "vec3"}, Case{"vec4", "vec4"}, Case{"Entity", "EntityID"},
                          Case{"Tag", "Tag"}, Case{"Transform", "Transform"}, Case{"Graphics", "Graphics"},
                          Case{"Camera", "Camera"}, Case{"Light", "Light"}, Case{"Collider", "Collider"},
                          Case{"Physics", "Physics"}, Case{"Trigger", "TriggerComponent"}, Case{"Button", "Button"},
                          Case{"Text", "Text"}, Case{"Slider", "Slider"}})
    {
        const std::string name = c.luaName;
        // Lua source, not a value: for vec2 it is `vec2.__defaultCtor()`, so each check below
        // builds a new object.
        const std::string value = name + ".__defaultCtor()";
        EXPECT_EQ(Eval(name + ".__ctype()").ToString(), c.reflectedName) << name;
        EXPECT_EQ(Eval(name + ".__type()").ToString(), name);
        // The colon passes the object as an argument, while the class form above passes none; both
        // must give the same answer.
        EXPECT_EQ(Eval(value + ":__ctype()").ToString(), c.reflectedName) << name;
        EXPECT_EQ(Eval(value + ":__type()").ToString(), name);
        EXPECT_EQ(Eval("getmetatable(" + value + ").__ctype()").ToString(), c.reflectedName) << name;
        EXPECT_EQ(Eval("getmetatable(" + value + ").__type()").ToString(), name);
        // rawget bypasses metamethods, so the constructor must be stored in the class table itself
        // and not be found through __index.
        EXPECT_TRUE(Eval("rawget(" + name + ", '__defaultCtor') ~= nil").ToBool()) << name;
    }
    EXPECT_EQ(Eval("Transform():__type()").ToString(), "Transform");
    EXPECT_EQ(Eval("Tag():__ctype()").ToString(), "Tag");
    // Calling Trigger copies a trigger.
    EXPECT_EQ(Eval("Trigger(Trigger.__defaultCtor()):__type()").ToString(), "Trigger");
    EXPECT_THAT(Run("Trigger()"), EndsWith("nil passed to reference"));
}

TEST_F(BindingFrameTest, EntitiesHoldIds)
{
    // Lua integers are signed 64-bit. -4294967296 is -2^32, which as unsigned is
    // 0xFFFFFFFF00000000: the upper 32 bits set and the lower 32 clear.
    EXPECT_EQ(Eval("Entity().ID").ToInteger(), -4294967296);
    EXPECT_EQ(Eval("Entity.__defaultCtor().ID").ToInteger(), -4294967296);
    // Arguments to the constructor are ignored rather than rejected.
    EXPECT_EQ(Eval("Entity(1, 2, 3).ID").ToInteger(), -4294967296);
    // The cast undoes the signed view, so ids with the top bit set still compare equal.
    EXPECT_EQ(static_cast<std::uint64_t>(Eval("e.ID").ToInteger()), entity.Id);
    // Two entities with equal ids are still unequal in Lua, so scripts have to compare `ID` to
    // tell whether they mean the same entity.
    EXPECT_TRUE(Eval("Entity().ID == Entity().ID and Entity() ~= Entity()").ToBool());
    EXPECT_THAT(Run("Entity().ID = 5"), EndsWith("No writable member 'ID'"));
}

TEST_F(BindingFrameTest, GettersFindTheActiveWorldsComponents)
{
    const auto global = Eval("GetTransform(e)");
    const auto method = Eval("e:GetTransform()");
    EXPECT_EQ(luabridge::GetObject<ECS::Transform>(global), transform);
    EXPECT_EQ(luabridge::GetObject<ECS::Transform>(method), transform);
    // The global and the method are one function object, which is why `e:GetTransform()` and
    // `GetTransform(e)` cannot drift apart.
    EXPECT_TRUE(Eval("GetTransform == getmetatable(e).GetTransform").ToBool());

    // A missing component gives nil without an error, and so does an entity that was never
    // created.
    EXPECT_TRUE(Eval("GetTag(e) == nil and e:GetTag() == nil and Entity():GetTransform() == nil").ToBool());
    auto* tag = EntityManager::AddComponent<ECS::Tag>(EntityManager::Active(), entity);
    EXPECT_EQ(luabridge::GetObject<ECS::Tag>(Eval("e:GetTag()")), tag);

    // The camera is reached from an entity only.
    EXPECT_TRUE(Eval("GetCamera == nil and GetLight ~= nil and GetGraphics ~= nil").ToBool());
    auto* camera = EntityManager::AddComponent<ECS::Camera>(EntityManager::Active(), entity);
    EXPECT_EQ(luabridge::GetObject<ECS::Camera>(Eval("e:GetCamera()")), camera);
    EXPECT_TRUE(Eval("e:GetLight() == nil and e:GetGraphics() == nil").ToBool());

    EXPECT_THAT(Run("GetTransform(nil)"), EndsWith("nil passed to reference"));
    EXPECT_THAT(Run("GetTransform(5)"), HasSubstr("Entity expected, got number"));
    EXPECT_THAT(Run("GetTransform(vec2(0, 0))"), HasSubstr("Entity expected, got vec2"));
}

TEST_F(BindingFrameTest, ComponentReferencesCheckTheirComponentStillExists)
{
    // Taking a component pointer makes the binder convert the argument, which is where the
    // existence check fires. The function disappears with the state in TearDown.
    luabridge::GetGlobalNamespace(L()).AddFunction("Use", [](ECS::Transform* t) { return t != nullptr; });
    EXPECT_EQ(Run("held = GetTransform(e)"), "");
    // A Transform built by the script belongs to no entity, yet it passes the check.
    EXPECT_TRUE(Eval("Use(held) and Use(Transform())").ToBool());

    EntityManager::Active().RemoveComponent(entity, ECS::ComponentId<ECS::Transform>());
    EXPECT_THAT(Run("Use(held)"), EndsWith("component no longer exists"));
    // Asked from C++, a stale reference yields a null pointer instead of an error.
    EXPECT_EQ(luabridge::GetObject<ECS::Transform>(Eval("held")), nullptr);
    // A new component in the same slot is not the one the script held.
    EntityManager::AddComponent<ECS::Transform>(EntityManager::Active(), entity);
    EntityManager::Active().DestroyEntity(entity);
    const EntityID reused = EntityManager::Active().CreateEntity();
    EntityManager::AddComponent<ECS::Transform>(EntityManager::Active(), reused);
    EXPECT_THAT(Run("Use(held)"), EndsWith("component no longer exists"));
    // TearDown knows nothing of this second entity, so it is destroyed here.
    EntityManager::Active().DestroyEntity(reused);
}

TEST_F(BindingFrameTest, CollisionInfoIsAValueWithReferencesIntoItsFields)
{
    ASSERT_EQ(Run("info = CollisionInfo.__defaultCtor()"), "");
    EXPECT_EQ(Eval("info.ID1.ID").ToInteger(), -4294967296);
    EXPECT_EQ(Eval("info.Layer").ToInteger(), 0);
    EXPECT_EQ(Eval("info:__type()").ToString(), "CollisionInfo");
    // MTV reads as a reference into the record; assigning copies a vector in.
    ASSERT_EQ(Run("local m = info.MTV; m.x = 4; info.ID2 = e; info.Layer = 6"), "");
    // Points into memory owned by Lua; the global `info` keeps the record from being collected
    // while it is read.
    const auto* info = luabridge::GetObject<ECS::CollisionInfo>(Eval("info"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->MTV.x, 4.0f);
    EXPECT_EQ(info->ID2, entity);
    EXPECT_EQ(info->Layer, 6);
    // The class has no call constructor, so `__defaultCtor` is used above to make one.
    EXPECT_THAT(Run("CollisionInfo()"), HasSubstr("attempt to call"));

    EXPECT_EQ(Eval("info:__ctype()").ToString(), "CollisionInfo");
}

TEST_F(BindingFrameTest, ButtonsTextsAndSlidersAreReadAndWrittenInPlace)
{
    EntityManager& world = EntityManager::Active();
    auto* button = EntityManager::AddComponent<ECS::Button>(world, entity);
    auto* text = EntityManager::AddComponent<ECS::Text>(world, entity);
    auto* slider = EntityManager::AddComponent<ECS::Slider>(world, entity);
    // One chunk, so the three locals last until the final line, which reads the fields back
    // through Lua to cover the getters as well as the setters.
    ASSERT_EQ(Run(R"(
        local b, t, s = GetButton(e), e:GetText(), GetSlider(e)
        b.targetEntity = "Door"; b.targetFunction = "Open"; b.enabled = false
        b.hoverTint.x = 0.25
        t.text = "Score 10"; t.size = 2; t.color = vec4(1, 0, 0, 1); t.offset.y = 0.5
        s.value = 7; s.max = 5; s.wholeNumbers = true; s.minPos = -0.5
        Globals.read = string.format("%s %s %g %g", b.targetFunction, t.text, s.value, s.max)
    )"), "");
    EXPECT_EQ(button->TargetEntity, "Door");
    EXPECT_EQ(button->TargetFunction, "Open");
    EXPECT_FALSE(button->Enabled);
    EXPECT_FLOAT_EQ(button->HoverTint.x, 0.25f); // vector members are references
    EXPECT_EQ(text->text, "Score 10");
    EXPECT_FLOAT_EQ(text->Size, 2.0f);
    EXPECT_EQ(text->Color, glm::vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(text->Offset.y, 0.5f);
    EXPECT_FLOAT_EQ(slider->CurrentValue, 7.0f); // stored as given: the slider system clamps
    EXPECT_TRUE(slider->WholeNumbers);
    EXPECT_FLOAT_EQ(slider->MinimumPosition, -0.5f);
    EXPECT_EQ(Eval("Globals.read").ToString(), "Open Score 10 7 5");
    // The sound names are not bound.
    EXPECT_TRUE(Eval("GetButton(e).clickSFX == nil and GetSlider(e).hoverSFX == nil").ToBool());
}
