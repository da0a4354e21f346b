/*
 * Checks the palette and Graphics bindings by running Lua chunks and then reading the C++ objects
 * they should have changed. Palette vectors are handed out as copies and take effect when assigned
 * whole, which also sets the dirty flag. Graphics members are checked on a component of a real
 * entity, with the limits on what may be assigned: layers from the constants, textures and shaders
 * owned by the engine, and a uniform table that can be filled but not replaced.
 */
#include <gtest/gtest.h>

#include "assets/Texture.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/gpu/Shader.h"
#include "unit/scripting/api/ComponentAPIFixture.h"

// The palette and the Graphics class from Lua (the palette reaching the screen is a GL test).
namespace GraphicsAPITestsLocal
{
    using ECS::Graphics;
    using ECS::RenderLayer;

    // The palette belongs to the graphics system and would carry changes into later tests, so it
    // is saved before each test and put back after it.
    class GraphicsAPITest : public LuaTest::ComponentAPITest
    {
    protected:
        void SetUp() override
        {
            ComponentAPITest::SetUp();
            saved = GraphicsSystem::Get().palette;
        }
        // Undoes SetUp in reverse: the palette first, then the entities and the Lua side in the
        // base class.
        void TearDown() override
        {
            GraphicsSystem::Get().palette = saved;
            ComponentAPITest::TearDown();
        }
        // A copy of the whole struct, so the dirty flag is restored along with the colours.
        Palette saved;
    };
} // namespace
using namespace GraphicsAPITestsLocal;

// Writing s.x = 0.9 changes just the copy, so p.start.x is still 0. To change the palette a script
// has to assign the whole vector.
TEST_F(GraphicsAPITest, ThePaletteIsTheGraphicsSystemsAndItsVectorsAreCopies)
{
    Palette& palette = GraphicsSystem::Get().palette;
    // Starts from the defaults, as the first case expects start.x to be 0.
    palette = Palette{};
    Cases({
        {"local p = getActivePalette(); local s = p.start; s.x = 0.9; assert(p.start.x == 0)"},
        {"assert(Palette.__type == nil and Palette.__ctype == nil and Palette.__defaultCtor == nil)"},
        {"Palette()", "attempt to call"},
    });
    // Reading a vector and changing the copy must not mark the palette as changed.
    EXPECT_FALSE(palette.dirty);

    struct Case
    {
        const char* code;
        // Lambdas without captures convert to this pointer type, so each case can carry its own
        // check.
        bool (*changed)(const Palette&);
    };
    for (const Case& c : {
             // Exact == works here: Lua's double 0.3 narrowed to float is the same value as 0.3f.
             Case{"getActivePalette().start = vec3(0.3, 0.1, 0.6)",
                  [](const Palette& p) { return p.start == glm::vec3(0.3f, 0.1f, 0.6f); }},
             Case{"getActivePalette().shiftX = vec3(0.8, 0, 0.25)",
                  [](const Palette& p) { return p.shiftX == glm::vec3(0.8f, 0.0f, 0.25f); }},
             Case{"getActivePalette().endY = vec3(0.5, 0.5, 0)",
                  [](const Palette& p) { return p.endY == glm::vec3(0.5f, 0.5f, 0.0f); }},
             Case{"getActivePalette().lightExp = 2", [](const Palette& p) { return p.lightExp == 2.0f; }},
             Case{"getActivePalette().hueExp = 0.5", [](const Palette& p) { return p.hueExp == 0.5f; }},
         })
    {
        // Cleared for each case; a flag left from the previous write would hide a setter that does
        // not raise it.
        palette.dirty = false;
        EXPECT_EQ(LuaTest::Run(L(), c.code), "");
        EXPECT_TRUE(c.changed(palette)) << c.code;
        EXPECT_TRUE(palette.dirty) << c.code;
    }
    Cases({{"assert(getActivePalette().lightExp == 2 and getActivePalette().endY.x == 0.5)"},
           {"getActivePalette().start = nil", "nil passed to reference"}});
}

// The cases build on each other. The second replaces the whole colour, so C++ finds (0, 0, 0, 1)
// and not the 0.5 and 0.75 written before, while paletteTint keeps its 0.25. The refused nil
// changes nothing.
TEST_F(GraphicsAPITest, MembersAreReadAndWrittenInPlace)
{
    const EntityID e = Make<Graphics>("e");
    Graphics* g = Get<Graphics>(e);
    Cases({
        {"local g = e:GetGraphics(); local c = g.color; c.x = 0.5; g.paletteTint = 0.25; g.color.w = 0.75"},
        {"GetGraphics(e).color = vec4(0, 0, 0, 1)"},
        {"GetGraphics(e).color = nil", "nil passed to reference"},
        {"assert(GetGraphics(e).texture == nil and GetGraphics(e).shader == nil)"},
    });
    EXPECT_EQ(g->color, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(g->paletteTint, 0.25f);

    // The render layer: opaque values assigned from the constants, and a reference into the sprite.
    Cases({
        {"local g = GetGraphics(e); g.layer = RenderLayer.UI; assert(g.layer ~= RenderLayer.UI)"},
        {"assert(RenderLayer.Objects == nil and RenderLayer.Object ~= nil and GetGraphics(e).layer.value == nil)"},
        {"GetGraphics(e).layer = 3", "RenderLayerClass expected, got number"},
    });
    // Lua compares two layer values as unequal even right after the assignment, so the result is
    // checked in C++. The refused 3 leaves UI in place.
    EXPECT_EQ(g->layer, RenderLayer::UI);
    struct Case
    {
        const char* name;
        RenderLayer layer;
    };
    // The Lua name is Object, while the C++ enumerator is Objects.
    for (const Case& c : {Case{"Background", RenderLayer::Background}, Case{"Object", RenderLayer::Objects},
                          Case{"Foreground", RenderLayer::Foreground}, Case{"UI", RenderLayer::UI}})
    {
        const auto* value = luabridge::GetObject<RenderLayer>(Eval(std::string("RenderLayer.") + c.name));
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(*value, c.layer) << c.name;
    }
    // RenderLayer holds the constants and RenderLayerClass is the class itself; __ctype gives the
    // C++ name and __type the Lua name.
    EXPECT_EQ(Eval("RenderLayerClass.__ctype()").ToString(), "RenderLayer");
    EXPECT_EQ(Eval("RenderLayerClass.__type()").ToString(), "RenderLayerClass");
    EXPECT_EQ(*luabridge::GetObject<RenderLayer>(Eval("RenderLayerClass.__defaultCtor()")), RenderLayer::Background);
    EXPECT_EQ(*luabridge::GetObject<RenderLayer>(Eval("RenderLayerClass()")), RenderLayer::Background);
    // Only the class table carries the special members: a layer field is not typed as script data.
    EXPECT_TRUE(Eval("getmetatable(RenderLayer.UI).__ctype == nil").ToBool());
}

// The component stores a bare pointer, so a texture that Lua owns is refused: once collected, it
// would leave that pointer dangling.
TEST_F(GraphicsAPITest, TexturesAndShadersAreEngineObjectsOrNil)
{
    const EntityID e = Make<Graphics>("e");
    Graphics* g = Get<Graphics>(e);
    Texture texture;
    Shader shader;
    // Pushed by pointer, so Lua refers to this local object and does not own it.
    luabridge::Push(L(), &texture);
    lua_setglobal(L(), "engineTexture");
    luabridge::Push(L(), &shader);
    lua_setglobal(L(), "engineShader");
    Cases({
        {"local g = GetGraphics(e); g.texture = engineTexture; g.shader = engineShader"},
        {"GetGraphics(e).texture = Texture.__defaultCtor()", "Graphics.texture: only nil or an object owned by the engine"},
        {"GetGraphics(e).shader = engineTexture", "Shader expected, got Texture"},
        {"GetGraphics(e).texture = 'wanderer.json'", "Texture expected, got string"},
    });
    // The assignments refused after the first case must have left both pointers as they were.
    EXPECT_EQ(g->texture, &texture);
    EXPECT_EQ(g->shader, &shader);
    EXPECT_EQ(luabridge::GetObject<Texture>(Eval("GetGraphics(e).texture")), &texture);
    // Also leaves no pointer to the locals `texture` and `shader` in the component, which lives on
    // until TearDown.
    Cases({{"GetGraphics(e).texture = nil; GetGraphics(e).shader = nil"}});
    EXPECT_EQ(g->texture, nullptr);
    EXPECT_EQ(g->shader, nullptr);
}

// A value written through one lookup is seen through the next and from C++, so each lookup reaches
// the same table. Scripts add entries to it; assigning a new table is refused.
TEST_F(GraphicsAPITest, ShaderUniformsAreTheComponentsOwnTable)
{
    const EntityID e = Make<Graphics>("e");
    Cases({
        {"GetGraphics(e).shader_uniforms.time = 1.5; assert(e:GetGraphics().shader_uniforms.time == 1.5)"},
        {"GetGraphics(e).shader_uniforms = {}", "No writable member 'shader_uniforms'"},
        {"assert(Graphics().shader_uniforms ~= Graphics().shader_uniforms)"},
    });
    EXPECT_EQ(Get<Graphics>(e)->shader_uniforms["time"].ToNumber(), 1.5);
}
