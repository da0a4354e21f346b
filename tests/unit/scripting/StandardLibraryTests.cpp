#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "engine/Engine.h"
#include "scripting/bind/CallTimeLimit.h"
#include "support/LuaLibraries.h"
#include "support/TestSupport.h"
#include "unit/scripting/LuaTestRunner.h"

namespace StandardLibraryTestsLocal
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
using namespace StandardLibraryTestsLocal;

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
        {"local f, e = load(function() return nil end); assert(f and f() == nil)"},
        {"local f, e = load(function() return {} end); assert(f == nil); error(e)", "reader function must return a string"},
        {"local f, e = loadfile(folder .. 'nothing.lua'); assert(f == nil); error(e)", "No such file or directory"},
        {"local env = {y = 9}; assert(loadfile(folder .. 'text.lua', 't', env)() == 8)"},
        // No function of the library that takes binary chunks is left to find: load and loadfile are
        // written out, not wrapped, and there is no debug.getupvalue to look into a function with.
        {"assert(debug.getupvalue == nil)"},
    });
}

// os.exit would end the process on the spot, before the save documents are written: it asks the
// engine to quit with the status Lua's own would give, and the calling script stops at the call,
// whatever catches errors around it, inside coroutines too. Evaluated as the engine calls scripts,
// with the time limit on and off.
TEST_F(StandardLibraryTest, OsExitQuitsWithItsStatusAndNothingAfterItRuns)
{
    struct Form
    {
        const char* call;
        int status;
    };
    // Each after one with another status, so that a status left from before cannot pass.
    const Form forms[] = {{"os.exit(3)", 3},   {"os.exit()", 0},      {"os.exit(false)", 1},
                          {"os.exit(true)", 0}, {"os.exit(1, true)", 1}, {"os.exit(0)", 0}};
    // Where the call is: %s stands for it. Every line after it sets a global that must stay nil.
    const char* places[] = {
        "%s; Globals.after = true",
        "pcall(function() %s end); Globals.after = true",
        "for i = 1, 3 do pcall(function() %s end) end; Globals.after = true",
        "local co = coroutine.create(function() pcall(function() %s end); Globals.inside = true end)\n"
        "coroutine.resume(co); Globals.after = true",
        "pcall(coroutine.wrap(function() %s; Globals.inside = true end)); Globals.after = true",
        "coroutine.wrap(function() pcall(coroutine.wrap(function() %s end)); Globals.inside = true end)()\n"
        "Globals.after = true",
        "xpcall(function() %s end, function() Globals.handled = true end); Globals.after = true",
    };
    const std::chrono::milliseconds previous = luabridge::CallTimeLimit::Limit();
    for (const std::chrono::milliseconds limit : {previous, std::chrono::milliseconds(0)})
    {
        luabridge::CallTimeLimit::SetLimit(limit);
        for (const char* place : places)
            for (const Form& form : forms)
            {
                char code[512];
                std::snprintf(code, sizeof(code), place, form.call);
                SCOPED_TRACE(std::string(code) + " with a limit of " + std::to_string(limit.count()) + " ms");
                Engine::SetQuit(false);
                ASSERT_EQ(LuaTest::Run(L(), "Globals = {}"), "");
                const TestSupport::LogCapture log;
                ScriptingSystem::EvaluateLua(code);
                EXPECT_TRUE(Engine::IsQuitting());
                EXPECT_EQ(Engine::ExitStatus(), form.status);
                for (const char* name : {"after", "inside", "handled"})
                    EXPECT_TRUE(Value(std::string("Globals.") + name).IsNil()) << name;
                EXPECT_TRUE(log.Texts().empty()) << log.Texts().front(); // an exit is no error
                // The stop ends with the call: the state goes on as before.
                EXPECT_EQ(lua_gethook(L()), nullptr);
                EXPECT_EQ(ScriptingSystem::EvaluateLua("return 1 + 1").ToInteger(), 2);
            }
    }
    luabridge::CallTimeLimit::SetLimit(previous);
    // A status Lua's own would refuse is refused the same way, and nothing quits.
    Engine::SetQuit(false);
    Cases({{"os.exit('soon')", "bad argument #1 to 'exit' (number expected, got string)"},
           {"os.exit(1.5)", "number has no integer representation"}});
    EXPECT_FALSE(Engine::IsQuitting());
}

// What the stop needs of xpcall and the coroutine functions leaves them as Lua's own otherwise.
TEST_F(StandardLibraryTest, XPCallAndCoroutinesWorkAsBefore)
{
    Cases({
        {"local ok, e = xpcall(error, function(m) return 'handled: ' .. m end, 'x', 0)\n"
         "assert(not ok and e == 'handled: x')"},
        {"local ok, a, b = xpcall(function(x) return x, x + 1 end, print, 4); assert(ok and a == 4 and b == 5)"},
        {"xpcall(print, nil)", "bad argument #2 to 'xpcall' (function expected, got nil)"},
        // A coroutine still yields inside xpcall.
        {"local co = coroutine.wrap(function() local ok, v = xpcall(function() return coroutine.yield(1) + 1 end, print)\n"
         "    return v end)\nassert(co() == 1); assert(co(5) == 6)"},
        {"assert(select('#', coroutine.resume(coroutine.create(function() return 1, 2, 3 end))) == 4)"},
        {"local co = coroutine.create(function() end); coroutine.resume(co)\n"
         "local ok, e = coroutine.resume(co); assert(not ok and e == 'cannot resume dead coroutine')"},
        {"local ok, e = coroutine.resume(coroutine.create(function() error('boom') end)); assert(e:find(':1: boom$'))"},
        {"coroutine.wrap(function() error('boom') end)()", ":1: boom"},
        {"local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)\n"
         "assert(gen() + gen() + gen() == 6)"},
    });
}

// A C library loaded from a file could open the stock base library again, whose `load` takes a
// damaged binary chunk and crashes; nothing shipped needs one, so there is no way to load one.
TEST_F(StandardLibraryTest, NoCLibraryCanBeLoaded)
{
    Cases({
        {"assert(package.loadlib == nil)"},
        {"assert(package.cpath == nil)"},
        {"assert(#package.searchers == 2)"},
        {"package.loadlib('/lib/x86_64-linux-gnu/liblua5.4-c++.so.0', 'luaopen_base')()",
         "attempt to call a nil value (field 'loadlib')"},
        // A module is still found among the preloaded ones and the Lua files, and nowhere else.
        {"package.preload.kept = function() return 5 end; assert(require('kept') == 5)"},
        {"assert(require('text') == 8)"},
        {"local ok, e = pcall(require, 'missing'); assert(not ok); assert(not e:find('.so', 1, true)); error(e)",
         "module 'missing' not found"},
    });
}

// docs/scripting-runtime.md lists what stock Lua gives a script and the game's state does not: the list
// and the state agree. Of the debug library what reads stays and works; what could crash the game (a
// bound function's upvalue set to a string ended it with a segmentation fault) is not there.
TEST_F(StandardLibraryTest, TheDocumentListsWhatAScriptOfStockLuaHasAndTheGamesStateNot)
{
    const std::set<std::string> stock = TestSupport::StockLuaNames();
    ASSERT_TRUE(stock.count("print") && stock.count("debug.sethook") && stock.count("math.pi"));
    ASSERT_EQ(LuaTest::Run(L(), TestSupport::MissingNamesProbe(stock, "missing")), "");
    EXPECT_EQ(TestSupport::NamesIn(Value("Globals.missing").ToString()),
              TestSupport::DocumentedNames("docs/scripting-runtime.md", "Not there in a script's state:"));
    Cases({
        {"assert(package.loaded.debug == debug)"},
        {"assert(debug.getinfo(1, 'l').currentline == 1)"},
        {"local ok, trace = xpcall(error, debug.traceback, 'x'); assert(not ok and trace:find('stack traceback'))"},
        {"debug.setupvalue(Audio.SetVolume, 1, 'x')", "attempt to call a nil value (field 'setupvalue')"},
        {"debug.getregistry()[2] = 5", "attempt to call a nil value (field 'getregistry')"},
    });
}
