/*
 * Applies Lua tables to GL programs by uniform name and reads the uniforms back with glGetUniform.
 * Small chunks run in the scripting state build the tables, and the fixture starts that state on
 * top of the renderer. The last test draws a frame instead, and the middle pixel of the scene
 * tells whether the sprite's own colour or the table's was used.
 */
#include <glad/gl.h>
#include <lua.hpp>

#include "RendererTestSupport.h"
#include "engine/ecs/EntityManager.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/LuaRef.h"

namespace
{
    // A script table built in the scripting state.
    luabridge::LuaRef Table(const char* chunk)
    {
        lua_State* L = ScriptingSystem::luaState;
        EXPECT_EQ(luaL_loadstring(L, chunk), LUA_OK);
        // The call replaces the loaded chunk with one value, its result or an error message, so on
        // failure the top of the stack is the text to print.
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
        return luabridge::LuaRef::FromTop(L);
    }
}

class ShaderUniforms : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The state is a static that the tests share, so it is started only while it is still
        // null.
        if (ScriptingSystem::luaState == nullptr)
        {
            ASSERT_TRUE(ScriptingSystem::Get().Startup());
        }
    }
};

TEST_F(ShaderUniforms, NumbersBooleansAndVectorsAreUploadedByName)
{
    const auto color = static_cast<GLuint>(graphics.shaders[GraphicsSystem::ColorShader]->program);
    graphics.UseProgram(color);
    GraphicsSystem::ApplyShaderUniforms(
        color, Table("return { paletteTint = 0.75, objColor = vec4(0.1, 0.2, 0.3, 0.4), [1] = 5, unknown = 2, "
                     "ignored = 'text' }"));
    GLfloat tint = 0, rgba[4] = {};
    glGetUniformfv(color, glGetUniformLocation(color, "paletteTint"), &tint);
    glGetUniformfv(color, glGetUniformLocation(color, "objColor"), rgba);
    EXPECT_FLOAT_EQ(tint, 0.75f);
    EXPECT_FLOAT_EQ(rgba[1], 0.2f);
    EXPECT_FLOAT_EQ(rgba[3], 0.4f);

    const auto lighting = static_cast<GLuint>(graphics.shaders[GraphicsSystem::LightingShader]->program);
    graphics.UseProgram(lighting);
    // The boolean is read back as the integer 1, and an array member is reached by its full GL
    // name as a string key.
    GraphicsSystem::ApplyShaderUniforms(lighting, Table("return { numLights = true, ['lights[2].pos'] = vec2(3, 4) }"));
    GLint count = 0;
    GLfloat pos[2] = {};
    glGetUniformiv(lighting, glGetUniformLocation(lighting, "numLights"), &count);
    glGetUniformfv(lighting, glGetUniformLocation(lighting, "lights[2].pos"), pos);
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(pos[1], 4.0f);
    GLenum error = glGetError();
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderUniforms, ASamplerIsRefusedByNameOnceAndKeepsItsUnit)
{
    const auto sprite = static_cast<GLuint>(ShippedShader("Shader_Sprite.json")->program);
    graphics.UseProgram(sprite);
    TestSupport::LogCapture log;
    for (int i = 0; i < 2; ++i)
        GraphicsSystem::ApplyShaderUniforms(sprite, Table("return { spriteTexture = true, paletteTint = 0.5 }"));
    // Starts at -1, so the expected 0 can only come from the query.
    GLint unit = -1;
    GLfloat tint = 0;
    glGetUniformiv(sprite, glGetUniformLocation(sprite, "spriteTexture"), &unit);
    glGetUniformfv(sprite, glGetUniformLocation(sprite, "paletteTint"), &tint);
    EXPECT_EQ(unit, 0);
    EXPECT_FLOAT_EQ(tint, 0.5f);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "[Error]: Shader uniform \"spriteTexture\" is a sampler: a script cannot set the "
                               "texture unit it reads"}));
}

TEST_F(ShaderUniforms, ComponentColourOverridesTheTableAndCopiesShareIt)
{
    const EntityID id = MakeSprite({0, 0, 0}, {20, 20}, ECS::RenderLayer::Objects, {1, 1, 1, 1});
    auto* g = EntityGetComponent<ECS::Graphics>(EntityManager::Active(), id);
    ASSERT_TRUE(g->shader_uniforms.IsTable());
    g->shader_uniforms.Set("objColor", Table("return vec4(0, 0, 0, 1)"));
    graphics.Update();
    int width = 0, height = 0;
    const auto scene = ReadTarget("main_fb", width, height);
    // Red byte of the middle pixel, at (540 * 1920 + 960) * 4 = 4151040: the table's black would
    // give 0, the component's white gives 255.
    EXPECT_EQ(scene[(static_cast<std::size_t>(540) * 1920 + 960) * 4], 255);

    ECS::Graphics copy(*g);
    copy.shader_uniforms.Set("shared", 1);
    EXPECT_EQ(g->shader_uniforms["shared"].ToInteger(), 1);
}
