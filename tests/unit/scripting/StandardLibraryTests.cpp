#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "support/TestSupport.h"
#include "unit/scripting/LuaTestRunner.h"

namespace
{
    class StandardLibraryTest : public LuaTest::ScriptingTest
    {
    protected:
        void SetUp() override
        {
            LuaTest::ScriptingTest::SetUp();
            // A folder of files for the loaders, and Lua's view of it.
            luabridge::LuaRef::From(L(), folder.Path().string() + "/").Push(L());
            lua_setglobal(L(), "folder");
            ASSERT_EQ(LuaTest::Run(L(), R"(
                compiled = string.dump(function() return 7 end)
                -- Two bytes of the code changed (the header is intact), as in a damaged file: Lua
                -- would run it unchecked.
                damaged = compiled:sub(1, 39) .. "\255\255" .. compiled:sub(42)
                local function write(name, text)
                    local f = assert(io.open(folder .. name, "wb")); f:write(text); f:close()
                end
                write("compiled.lua", compiled)
                write("damaged.lua", damaged)
                write("text.lua", "return 8")
                package.path = folder .. "?.lua"
            )"),
                      "");
        }
        void TearDown() override
        {
            LuaTest::ScriptingTest::TearDown();
            Engine::SetQuit(false);
        }

        TestSupport::TempDir folder;
    };
} // namespace

// A precompiled chunk is not checked by Lua, and a damaged one crashes the interpreter: every way
// a script loads code takes text only, with Lua's own refusal.
TEST_F(StandardLibraryTest, ScriptsLoadTextOnly)
{
    Cases({
        {"local f, e = load(compiled); assert(f == nil); error(e)", "attempt to load a binary chunk (mode is 't')"},
        {"local f, e = load(damaged, 'x', 'bt'); assert(f == nil); error(e)", "attempt to load a binary chunk"},
        {"local f, e = load(compiled, 'x', 'b'); assert(f == nil); error(e)", "attempt to load a binary chunk"},
        {"local f, e = loadfile(folder .. 'damaged.lua'); assert(f == nil); error(e)",
         "attempt to load a binary chunk (mode is 't')"},
        {"dofile(folder .. 'damaged.lua')", "attempt to load a binary chunk"},
        {"require('damaged')", "error loading module 'damaged' from file"},
        {"require('compiled')", "attempt to load a binary chunk"},
        // Text loads as before, with the environment given or not.
        {"assert(load('return 1 + 1')() == 2)"},
        {"assert(load('return x', 'chunk', 't', {x = 3})() == 3)"},
        {"assert(load('return math.pi')() == math.pi)"},
        {"local parts = {'return ', '4'}; assert(load(function() return table.remove(parts, 1) end)() == 4)"},
        {"assert(select(2, load('return (')):find(\"unexpected symbol\"))"},
        {"assert(loadfile(folder .. 'text.lua')() == 8)"},
        {"assert(dofile(folder .. 'text.lua') == 8)"},
        {"assert(require('text') == 8)"},
        {"assert(select(2, pcall(require, 'missing')):find(\"no file '\" .. folder .. \"missing.lua'\", 1, true))"},
    });
}

// os.exit would end the process on the spot, before the save documents are written.
TEST_F(StandardLibraryTest, OsExitAsksTheEngineToQuit)
{
    ASSERT_FALSE(Engine::IsQuitting());
    Cases({{"os.exit(3, true); Globals.after = true"}});
    EXPECT_TRUE(Engine::IsQuitting());
    EXPECT_TRUE(Value("Globals.after").ToBool());
}
