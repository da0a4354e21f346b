/*
 * Runs Lua chunks against the EntityManager table, the Entity class and the ScriptComponent
 * binding, and checks the results in Lua and in the C++ world. The fixture writes a script and two
 * archetypes and then starts up, so the chunks can instantiate real content. Entities reach Lua as
 * id values and components as references checked on use; several tests cover what happens once the
 * entity or component behind them is gone. Entities made in C++ are handed over by pushing their
 * id and naming it as a Lua global.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/AnimationComponent.h"
#include "physics/Physics.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "unit/assets/SceneJson.h"
#include "unit/scripting/LuaTestRunner.h"
#include "unit/scripting/ScriptFixture.h"

// The namespace EntityManager, the class Entity and the ScriptComponent binding, driven from Lua
// against the real scripting system and asset manager.
namespace EntityManagerAPITestsLocal
{
    // Adds the content files and a few helpers to the script fixture, so that tests can pass case
    // lists without naming the Lua state.
    class EntityManagerAPITest : public ScriptTests::ScriptFixture
    {
    protected:
        // The files are written before Start(), so they are already in place when the system comes
        // up.
        void SetUp() override
        {
            ScriptFixture::SetUp();
            // onStart leaves two traces: Globals.instance holds its self table, for comparison
            // with ScriptComponent.data, and Globals.calls gains an entry for each start.
            // Globals.calls has to be a table by then, as table.insert raises on nil.
            WriteScript("Starter", R"(---@class Starter : Script
Starter = {}
function Starter:onStart() Globals.instance = self; table.insert(Globals.calls, "started") end
function Starter:onUpdate() end
)");
            // Has both a transform, which InstantiateAt can place, and the starter script, whose
            // onStart shows when it ran.
            Write("Content/Archetypes/Spawned.json",
                  SceneJson::Archetype("Spawned", {SceneJson::Transform(0, 0),
                                                   ScriptTests::ScriptComponentJson("starter.json", nullptr)})
                      .dump(4));
            // Has a tag but no transform, for the case where InstantiateAt finds nothing to place.
            Write("Content/Archetypes/Bare.json", SceneJson::Archetype("Bare", {SceneJson::Tag("bare")}).dump(4));
            Start();
        }

        // Reads the pointer at each call, so the helpers follow the state the scripting system
        // holds at that moment.
        static lua_State* L() { return ScriptingSystem::luaState; }
        static void Cases(std::initializer_list<LuaTest::Case> cases) { LuaTest::RunCases(L(), cases); }

        // The pointer from AddComponent is used at once and not kept; callers hold the id.
        static EntityID Tagged(const std::string& text)
        {
            EntityManager& world = EntityManager::Active();
            const EntityID id = world.CreateEntity();
            EntityManager::AddComponent<ECS::Tag>(world, id)->text = text;
            return id;
        }
        // Asks IsLive for each record instead of taking the number of records, so a slot without a
        // living entity is not counted.
        static std::size_t LiveCount()
        {
            std::size_t count = 0;
            for (const EntityRecord& record : EntityManager::Active().Records())
                count += EntityManager::Active().IsLive(record.id) ? 1 : 0;
            return count;
        }
    };
} // namespace
using namespace EntityManagerAPITestsLocal;

// Two Entity() values have the same ID and still compare unequal, so a script that wants to know
// whether two values mean the same entity must compare .ID. The invalid id has its upper 32 bits
// set and its lower 32 clear, 0xFFFFFFFF00000000, which as a signed number is -2^32 = -4294967296.
TEST_F(EntityManagerAPITest, EntitiesAreIdValues)
{
    // Name lookup is case-sensitive: 'hero' does not find 'Hero'. A fresh entity, a dead one and
    // the invalid id all answer 'unnamed entity', so that name does not tell them apart.
    Cases({
        {"local a, b = EntityManager.SpawnEntity(), EntityManager.SpawnEntity()\n"
         "assert(a ~= b and a.ID ~= b.ID)\n"
         "assert(Entity() ~= Entity() and Entity().ID == Entity().ID)"},
        // The invalid id's bits read as a signed 64-bit number.
        {"assert(Entity().ID == -4294967296 and Entity.__defaultCtor().ID == -4294967296)"},
        {"assert(Entity(1, 2).ID == -4294967296)"}, // arguments are ignored
        {"assert(Entity():GetTransform() == nil and Entity.__ctype() == 'EntityID' and Entity.__type() == 'Entity')"},
        {"Entity().ID = 5", "No writable member 'ID'"},
        {"local e = EntityManager.SpawnEntity(); assert(e.name == 'unnamed entity')\n"
         "e.name = 'Hero'; assert(e.name == 'Hero')\n"
         "assert(EntityManager.FindEntityByName('Hero').ID == e.ID)\n"
         "assert(EntityManager.FindEntityByName('hero') == nil)"},
        // A dead entity has no name and takes none.
        {"local e = EntityManager.SpawnEntity(); EntityManager.Destroy(e)\n"
         "e.name = 'Ghost'; assert(e.name == 'unnamed entity' and EntityManager.FindEntityByName('Ghost') == nil)"},
        {"assert(Entity().name == 'unnamed entity')"},
        {"assert(EntityManager.SpawnEntity():GetAnimationComponent() == nil)"},
    });
    // The getter answered nil above because there was no component to hand over. With one present
    // it has to push the component, and that raises, as its class is not registered with Lua.
    const EntityID animated = EntityManager::Active().CreateEntity();
    EntityManager::AddComponent<ECS::AnimationComponent>(EntityManager::Active(), animated);
    luabridge::Push(L(), animated);
    lua_setglobal(L(), "animated");
    Cases({{"animated:GetAnimationComponent()", "The class is not registered in LuaBridge"}});
}

// Two equal tags and one that differs only in case show that the match is exact: 'Crate' finds two
// entities, 'CRATE' none. GetAllEntities gives plain integers, while the tag and component queries
// give Entity values that are read through .ID. The count of 3 needs a world with no other
// entities in it.
TEST_F(EntityManagerAPITest, ListsAndFindsEntitiesInIndexOrder)
{
    // Each id also becomes a Lua global, so the chunks can check which entities came back and not
    // just how many.
    const EntityID first = Tagged("Crate");
    const EntityID second = Tagged("crate");
    const EntityID third = Tagged("Crate");
    luabridge::Push(L(), first);
    lua_setglobal(L(), "first");
    luabridge::Push(L(), second);
    lua_setglobal(L(), "second");
    luabridge::Push(L(), third);
    lua_setglobal(L(), "third");
    // A known component that no entity has gives an empty table, an unknown name or number gives
    // nil and a log line, and an argument that cannot become an integer raises. select('#', ...)
    // counts results, so it tells one nil (1) from no result (0). The call with 99 logs two
    // messages, so it appears once for each of them.
    Cases({
        // Freed slots are reused, so index order is the order of the ids, not of creation.
        {"local all = EntityManager.GetAllEntities()\n"
         "local want = {[first.ID] = true, [second.ID] = true, [third.ID] = true}\n"
         "assert(#all == 3 and math.type(all[1]) == 'integer')\n"
         "for i, id in ipairs(all) do assert(want[id] and (i == 1 or id > all[i - 1])) end"},
        {"local t = EntityManager.GetEntitiesWithTag('Crate')\n"
         "local a, b = t[1].ID, t[2].ID\n"
         "assert(#t == 2 and a < b and (a == first.ID or a == third.ID) and (b == first.ID or b == third.ID))"},
        {"assert(#EntityManager.GetEntitiesWithTag('CRATE') == 0)"},
        {"local byId = EntityManager.GetEntitiesWithComponent(ComponentID.Tag)\n"
         "local byName = EntityManager.GetEntitiesWithComponent('Tag')\n"
         "assert(#byId == 3 and #byName == 3 and byId[2].ID == byName[2].ID)"},
        {"assert(#EntityManager.GetEntitiesWithComponent('TriggerComponent') == 0)"},
        // A failure answers nil itself, not nothing.
        {"assert(select('#', EntityManager.GetEntitiesWithComponent('Trigger')) == 1)", "",
         "[Error]: GetEntitiesWithComponent - `Trigger` is not a component."},
        {"assert(select('#', EntityManager.GetEntitiesWithComponent(99)) == 1)"},
        {"assert(EntityManager.GetEntitiesWithComponent('Trigger') == nil)", "",
         "[Error]: GetEntitiesWithComponent - `Trigger` is not a component."},
        {"assert(EntityManager.GetEntitiesWithComponent(99) == nil)", "", "[Error]: Component ID {99} not in registry."},
        {"assert(EntityManager.GetEntitiesWithComponent(99) == nil)", "",
         "[Error]: GetEntitiesWithComponent - This is not a component. Did you use the ComponentID enum?"},
        {"EntityManager.GetEntitiesWithComponent(1.5)", "number has no integer representation"},
        {"EntityManager.GetEntitiesWithComponent({})", "number expected"},
    });
}

// Covers the add, get and remove calls, including a second add to the same entity, and then the
// arguments they refuse. An id that is dead or invalid gets a quiet nil or false; an argument that
// is no Entity raises.
TEST_F(EntityManagerAPITest, AddsGetsAndRemovesComponents)
{
    // A userdata dressed in the Entity metatable: no script can dress one (there is no
    // debug.setmetatable), so the test does it from C.
    ASSERT_EQ(LuaTest::Run(L(), "disguised = vec2(1, 2); entityClass = getmetatable(Entity())"), "");
    // lua_setmetatable takes the metatable off the top and sets it on the value below, at -2. The
    // vec2 stays on the stack and is popped afterwards, while the global `disguised` still refers
    // to that same userdata, which now holds vec2 data under the Entity metatable.
    lua_getglobal(L(), "disguised");
    lua_getglobal(L(), "entityClass");
    lua_setmetatable(L(), -2);
    lua_pop(L(), 1);
    // RemoveComponent answers true when it removed something and false when the component was
    // already absent. Bit positions 40 and -1 raise for a live entity, but for a dead one 40 gives
    // false, so the check for life has to come before the range check.
    Cases({
        {"local e = EntityManager.SpawnEntity()\n"
         "local t = EntityManager.AddTransform(e); t.position = vec3(1, 2, 3)\n"
         "assert(GetTransform(e).position.y == 2 and e:GetTransform().position.z == 3)\n"
         "assert(EntityManager.GetEntitiesWithComponent(ComponentID.Transform)[1].ID == e.ID)\n"
         // A fresh default replaces the old component in the same slot.
         "assert(EntityManager.AddTransform(e).position.y == 0)"},
        {"local e = EntityManager.SpawnEntity()\n"
         "assert(EntityManager.AddPhysics(e) ~= nil and GetPhysics(e) ~= nil)\n"
         "assert(EntityManager.RemoveComponent(e, ComponentID.Physics) == true)\n"
         "assert(EntityManager.RemoveComponent(e, ComponentID.Physics) == false and GetPhysics(e) == nil)"},
        {"local e = EntityManager.SpawnEntity()\n"
         "assert(EntityManager.AddGraphics(e) ~= nil and EntityManager.AddCollider(e) ~= nil)\n"
         "assert(e:GetGraphics() ~= nil and e:GetCollider() ~= nil)"},
        {"EntityManager.RemoveComponent(EntityManager.SpawnEntity(), 40)", "invalid bitset position"},
        {"EntityManager.RemoveComponent(EntityManager.SpawnEntity(), -1)", "invalid bitset position"},
        {"local e = EntityManager.SpawnEntity(); EntityManager.Destroy(e)\n"
         "assert(EntityManager.RemoveComponent(e, 40) == false)\n"
         "assert(EntityManager.RemoveComponent(Entity(), 0) == false)"},
        // Dead and invalid entities get no components.
        {"local e = EntityManager.SpawnEntity(); EntityManager.Destroy(e)\n"
         "assert(EntityManager.AddTransform(e) == nil and EntityManager.AddPhysics(Entity()) == nil)"},
        {"EntityManager.AddTransform(nil)", "nil passed to reference"},
        {"EntityManager.AddTransform(5)", "Entity expected, got number"},
        {"GetScript('e')", "Entity expected, got string"},
        // Userdata that is no Entity is refused, even wearing the Entity metatable.
        {"GetTransform(io.stdout)", "Entity expected, got userdata"},
        {"GetTransform(disguised)", "Entity expected"},
        {"GetTransform(setmetatable({}, getmetatable(Entity())))", "Entity expected, got table"},
    });
}

// Holding a component in a Lua variable does not keep it alive. Using it after its entity was
// destroyed or after it was removed raises an error, for reads and writes alike, whereas looking
// it up again through the entity gives nil.
TEST_F(EntityManagerAPITest, DestroyedEntitiesAndTheirComponentsAreDetectedOnUse)
{
    // The expected error has to come from the last line of each chunk; an assert failing earlier
    // would give a different message.
    Cases({
        {"local e = EntityManager.SpawnEntity(); local t = EntityManager.AddTransform(e)\n"
         "EntityManager.Destroy(e)\n"
         "assert(GetTransform(e) == nil and e.name == 'unnamed entity')\n"
         "EntityManager.Destroy(e); EntityManager.Destroy(Entity())\n" // nothing for dead or invalid ids
         "local x = t.position",
         "component no longer exists"},
        // A reference to a removed component, even when the slot holds a new one of another entity.
        {"local e = EntityManager.SpawnEntity(); local t = EntityManager.AddTransform(e)\n"
         "EntityManager.RemoveComponent(e, ComponentID.Transform)\n"
         "t.position = vec3(1, 1, 1)",
         "component no longer exists"},
    });
}

// onStart has run by the time either call returns, so a script may rely on the new entity's script
// state in its next line. File names match regardless of case: 'spawned.json' finds Spawned.json.
TEST_F(EntityManagerAPITest, InstantiatesArchetypesAndStartsTheirScriptsAtOnce)
{
    // The second case empties Globals.calls first; otherwise the start from the first case would
    // make the count 2. A nil file name gives nil, while a nil position raises, because the vector
    // is taken by reference.
    Cases({
        {"local e = EntityManager.Instantiate('spawned.json')\n"
         "assert(e ~= nil and e.name == 'Spawned' and Globals.calls[1] == 'started')"},
        // Placed at the position, onStart already run when the call returns.
        {"Globals.calls = {}\n"
         "local e = EntityManager.InstantiateAt('Spawned.json', vec3(10, 20, 0))\n"
         "assert(#Globals.calls == 1)\n"
         "local p = GetTransform(e).position\n"
         "assert(p.x == 10 and p.y == 20 and p.z == 0)"},
        {"assert(EntityManager.Instantiate('missing.json') == nil)", "",
         "[Warning]: Cannot instantiate missing.json: no file of that name under Content or EditorAssets"},
        {"assert(EntityManager.InstantiateAt('missing.json', vec3(0, 0, 0)) == nil)"},
        {"EntityManager.InstantiateAt('spawned.json', nil)", "nil passed to reference"},
        {"assert(EntityManager.Instantiate(nil) == nil)"},
    });
    // Without a transform the new entity stays, though nil comes back.
    const std::size_t before = LiveCount();
    // A missing file gives nil as well, so the return value cannot show that an entity was made.
    // The live count can: it must be one higher than before.
    LuaTest::RunCases(L(), {{"assert(EntityManager.InstantiateAt('bare.json', vec3(1, 1, 0)) == nil)"}});
    EXPECT_EQ(LiveCount(), before + 1);
}

// Checks that script data is shared by identity and not copied: the table seen through the
// component is the self of onStart, and a table assigned from Lua is the one C++ finds afterwards.
TEST_F(EntityManagerAPITest, ScriptComponentDataAndName)
{
    const EntityID entity = AddScripted("Runner", "starter");
    // Started by hand so that onStart stores its self in Globals.instance, which the first case
    // compares with s.data.
    ScriptingSystem::Get().StartScript(*ScriptOf(entity));
    // The first case checks s.name against this string.
    ScriptOf(entity)->Data.scriptClass = "Starter";
    luabridge::Push(L(), entity);
    lua_setglobal(L(), "e");
    // The chunk that assigns a new table stands last because it replaces the data: from then on
    // s.data is no longer Globals.instance. ScriptComponent() cannot be called, although
    // __defaultCtor gives an instance with nil data.
    Cases({
        // The data is the table the callbacks receive as their first argument.
        {"local s = GetScript(e); assert(s.data == Globals.instance and e:GetScript().data == s.data)\n"
         "assert(ComponentID.ScriptComponent == 3 and s.name == 'Starter')\n"
         "assert(ScriptComponent.__ctype() == 'ScriptComponent' and ScriptComponent.__type() == 'ScriptComponent')"},
        {"GetScript(e).name = 'x'", "No writable member 'name'"},
        {"GetScript(e).data = 5", "ScriptComponent.data: a table or nil expected, got number"},
        {"local d = ScriptComponent.__defaultCtor(); assert(d.data == nil and d.name == '')"},
        {"ScriptComponent()", "attempt to call"},
        {"assert(GetScript(EntityManager.SpawnEntity()) == nil)"},
        {"GetScript(e).data = { marker = 7 }"},
    });
    // Later callbacks receive the assigned table.
    EXPECT_EQ(ScriptOf(entity)->Data.table["marker"].ToInteger(), 7);
}
