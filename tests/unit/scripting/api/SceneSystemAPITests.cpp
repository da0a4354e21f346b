/*
 * Runs Lua snippets against the scene and asset bindings and checks what they return and what they
 * log. The fixture writes two scene files before it starts the scripting side, so the tests work
 * on real files looked up by name. Loading, appending and unloading take effect inside the call,
 * while a switch or reload is completed by SceneSystem::PostUpdate, which is why the scene test is
 * split into batches with that call between them. The batches share one Lua state and one active
 * world, so a case relies on what the earlier ones left behind.
 */
#include <gtest/gtest.h>

#include "assets/SceneSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "unit/assets/SceneJson.h"
#include "unit/scripting/LuaTestRunner.h"
#include "unit/scripting/ScriptFixture.h"

// The namespaces SceneSystem and AssetManager and the asset classes, from Lua, over a content
// folder with two scenes (loading textures and shaders needs a GL context: see the gl tests).
namespace SceneSystemAPITestsLocal
{
    class SceneSystemAPITest : public ScriptTests::ScriptFixture
    {
    protected:
        void SetUp() override
        {
            ScriptFixture::SetUp();
            // Both files go to disk before Start, so the content is in place when the system comes
            // up.
            Write("Content/Scenes/Level.json",
                  SceneJson::Scene({SceneJson::Archetype("Floor", {SceneJson::Transform(0, 0)})}).dump(4));
            // The third argument 0 links Bulb to the first archetype, Lamp, which makes Extra a
            // small hierarchy with one root.
            Write("Content/Scenes/Extra.json",
                  SceneJson::Scene({SceneJson::Archetype("Lamp", {SceneJson::Transform(5, 0)}),
                                    SceneJson::Archetype("Bulb", {SceneJson::Transform(1, 0, 0)})})
                      .dump(4));
            Start();
        }
        void TearDown() override
        {
            // SceneSystem is reached through a global accessor, so a scene left loaded could show
            // up in the next test. The check is needed because a test may have unloaded the scene
            // already or never loaded it.
            for (const char* scene : {"level", "extra"})
                if (SceneSystem::Get().IsLoaded(scene))
                    SceneSystem::Get().UnloadScene(scene);
            ScriptFixture::TearDown();
        }

        // A case gives the code, then the text of the error it should raise, then the log line it
        // should leave.
        static void Cases(std::initializer_list<LuaTest::Case> cases)
        {
            LuaTest::RunCases(ScriptingSystem::luaState, cases);
        }
    };
} // namespace
using namespace SceneSystemAPITestsLocal;

TEST_F(SceneSystemAPITest, LoadsSwitchesAppendsAndUnloadsScenes)
{
    // Names are matched without regard to case or the .json ending, so loading 'level.json' after
    // 'Level' returns false: it is the same scene, already loaded.
    Cases({
        {"assert(SceneSystem.LoadScene('Level') == true and SceneSystem.LoadScene('level.json') == false)"},
        {"assert(SceneSystem.IsLoaded('LEVEL') and SceneSystem.IsLoaded('level.json') and SceneSystem.IsLoaded('Level.JSON'))\n"
         "assert(not SceneSystem.IsLoaded('extra'))"},
        {"assert(SceneSystem.LoadScene('missing') == false)"},
        {"SceneSystem.SwitchScene('Never'); assert(SceneSystem.ActiveScene() == '')", "",
         "[Message]: Scene: never.json not found"},
        {"SceneSystem.SwitchScene('Level')"},
    });
    // Completes the requested switch; the cases below need Level to be the active scene.
    SceneSystem::Get().PostUpdate();
    // The count of 3 is Floor from Level plus Lamp and Bulb from Extra. The later append adds a
    // second Lamp and Bulb, this time under Floor.
    Cases({
        {"assert(SceneSystem.ActiveScene() == 'level' and EntityManager.FindEntityByName('Floor') ~= nil)"},
        {"SceneSystem.AppendToActiveScene('Extra')\n"
         "assert(SceneSystem.IsLoaded('extra') and EntityManager.FindEntityByName('Lamp') ~= nil)\n"
         "assert(#EntityManager.GetAllEntities() == 3)"},
        {"SceneSystem.AppendToActiveScene('missing')", "", "[Error]: Cannot append invalid scene : missing"},
        {"SceneSystem.AppendToActiveSceneAndParent('Extra', EntityManager.FindEntityByName('Floor'))"},
        {"SceneSystem.AppendToActiveSceneAndParent('Extra', nil)", "nil passed to reference"},
        {"SceneSystem.Reload()"},
    });
    // Only the appended root is parented: the bulb keeps its link to the lamp appended with it.
    EntityManager& world = EntityManager::Active();
    const EntityID floor = EntityManager::FindEntityByName("Floor");
    // parented counts direct children of Floor, and onLamps counts entities two links below it.
    // Only the second Lamp and the second Bulb qualify, since the first pair was appended without
    // a parent.
    int parented = 0, onLamps = 0;
    for (const EntityRecord& record : world.Records())
        if (auto* t = EntityGetComponent<ECS::Transform>(world, record.id))
        {
            parented += t->parent == floor;
            // A root has no parent component to find, so the pointer may be null.
            const auto* parent = EntityGetComponent<ECS::Transform>(world, t->parent);
            onLamps += parent != nullptr && parent->parent == floor;
        }
    EXPECT_EQ(parented, 1);
    EXPECT_EQ(onLamps, 1);

    SceneSystem::Get().PostUpdate(); // the reload: the scene as stored, without the appended ones
    Cases({
        {"assert(#EntityManager.GetAllEntities() == 1 and SceneSystem.ActiveScene() == 'level')"},
        {"assert(SceneSystem.UnloadScene('Level') == true)", "", "[Message]: Unloaded Scene: level.json"},
        {"assert(SceneSystem.UnloadScene('Level') == false)", "", "[Message]: Scene: level.json not found"},
    });
}

TEST_F(SceneSystemAPITest, AssetsByNameWithoutLoadingTheWrongKind)
{
    // The kind of asset is checked before loading, so a scene asked for as a texture gives nil and
    // a warning. In the path case, four backslashes in C++ are two in Lua source and one in the
    // name, which still finds Level.json despite the separators and the lower case.
    Cases({
        {"assert(AssetManager.LoadTexture('') == nil and AssetManager.LoadTexture(nil) == nil)\n"
         "assert(AssetManager.LoadShader('') == nil and AssetManager.LoadShader(nil) == nil)"},
        {"assert(AssetManager.LoadTexture('missing.json') == nil)", "",
         "[Error]: Shorthand not found: missing.json: no file of that name under Content or EditorAssets"},
        {"assert(AssetManager.LoadShader('Level.json') == nil)", "",
         "[Warning]: AssetManager.LoadShader: Level.json is a ScenePreset asset, not a Shader"},
        {"assert(AssetManager.LoadTexture('.\\\\content\\\\scenes\\\\level.json') == nil)", "",
         "[Warning]: AssetManager.LoadTexture: .\\content\\scenes\\level.json is a ScenePreset asset, not a Texture"},
        {"assert(Texture.__defaultCtor() ~= nil and Shader.__defaultCtor() ~= nil and Script.__defaultCtor() ~= nil)\n"
         "assert(Texture.__type() == 'Texture' and Shader.__type() == 'Shader' and Script.__type() == 'Script')\n"
         "assert(Texture.__ctype() == 'Texture' and Script.__ctype() == 'Script')"},
    });
}
