/*
 * The tests bind C++ functions and classes to a fresh Lua state, run short pieces of Lua against
 * them, and check results, error texts and effects on the C++ side. Run gives the error text of a
 * chunk, empty when it succeeded, and Eval gives the value of an expression as a LuaRef. Several
 * tests check that binding leaves the Lua stack empty. Counters in the constructors and
 * destructors of the sample types show who destroys an object and when.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "scripting/bind/Binder.h"
#include "unit/scripting/LuaTestRunner.h"

using luabridge::LuaException;
using luabridge::LuaRef;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace
{
    struct Point
    {
        float x = 0, y = 0;
        Point() = default;
        Point(float x, float y) : x(x), y(y) {}
    };

    // Constructions minus destructions. Tests compare it with an earlier value instead of zero,
    // because Bodies on the C++ side are counted too.
    int liveBodies = 0;

    struct Body
    {
        Point position;
        std::string name = "body";
        int id = 7;
        float mass = 1;

        Body() { ++liveBodies; }
        // Written out so that copies are counted as well. An implicit copy would skip the
        // increment while the destructor still subtracts one, and the count would drift below the
        // truth. Declaring it also means there is no implicit move constructor, so moves come
        // through here. A new field has to be added to this list by hand.
        Body(const Body& other) : position(other.position), name(other.name), id(other.id), mass(other.mass)
        {
            ++liveBodies;
        }
        ~Body() { --liveBodies; }

        int Scale(int k) const { return id * k; }
        float GetMass() const { return mass; }
        void SetMass(float m) { mass = m; }
    };

    enum class Layer
    {
        Background,
        Objects,
    };

    struct Sprite
    {
        Layer layer = Layer::Objects;
        // A plain pointer that owns nothing. The test with the setter shows how to keep objects
        // owned by Lua out of it.
        Point* anchor = nullptr;
    };

    struct Unregistered
    {
        int value = 0;
    };

    // Goes up with each destructor call, temporaries and C++ locals included, so tests set it to
    // zero just before the part they measure.
    int destroyedProbes = 0;
    struct Probe
    {
        ~Probe() { ++destroyedProbes; }
    };

    class BinderTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            L = luaL_newstate();
            luaL_openlibs(L);
        }
        // The check is needed because one test closes the state itself and sets the pointer to
        // null.
        void TearDown() override
        {
            if (L)
                lua_close(L);
        }

        // The tests compare the result with an empty string for success and with the error text
        // for failure.
        std::string Run(const std::string& code) { return LuaTest::Run(L, code); }
        LuaRef Eval(const std::string& expression) { return LuaTest::Eval(L, expression); }

        // Called by the tests that need these classes, as others work with a bare state or
        // register their own. The false after id makes it readable but not writable, and double
        // has a getter without a setter. __eq takes pointers and checks them, so a nil operand
        // compares as unequal instead of raising an error.
        void RegisterBody()
        {
            luabridge::GetGlobalNamespace(L)
                .BeginClass<Point>("Point")
                .AddConstructor<float, float>()
                .AddData("x", &Point::x)
                .AddData("y", &Point::y)
                .AddFunction("__eq",
                             [](const Point* a, const Point* b) { return a && b && a->x == b->x && a->y == b->y; })
                .EndClass()
                .BeginClass<Body>("Body")
                .AddConstructor<>()
                .AddData("position", &Body::position)
                .AddData("name", &Body::name)
                .AddData("id", &Body::id, false)
                .AddProperty("mass", &Body::GetMass, &Body::SetMass)
                .AddProperty("double", [](const Body& b) { return b.id * 2; })
                .AddFunction("Scale", &Body::Scale)
                .AddFunctionAndStatic("Rename",
                                      [](Body* b, std::string n)
                                      {
                                          // The static form can be called with nil, which arrives
                                          // here as a null pointer.
                                          if (b)
                                              b->name = n;
                                          return b != nullptr;
                                      })
                .AddStaticFunction("Make",
                                   [](int id)
                                   {
                                       // Returned by value, so the script gets an object of its
                                       // own that does not depend on this local.
                                       Body b;
                                       b.id = id;
                                       return b;
                                   })
                .EndClass();
        }

        lua_State* L = nullptr;
    };
} // namespace

TEST_F(BinderTest, NamespacesAreCreatedOrReopenedAndKeepTheStackBalanced)
{
    auto global = luabridge::GetGlobalNamespace(L);
    // The namespace object is still alive here, so this shows that it keeps nothing on the Lua
    // stack between calls.
    EXPECT_EQ(lua_gettop(L), 0);
    global.BeginNamespace("Game")
        .AddFunction("Add", [](int a, int b) { return a + b; })
        .AddConstant("KEY_A", 65)
        .AddConstant("Name", "ash");
    EXPECT_EQ(lua_gettop(L), 0);
    // Opening the same name again has to extend the table. If it were replaced, Game.Add would be
    // gone in the checks below.
    global.BeginNamespace("Game")
        .AddFunction("Twice", [](double v) { return v * 2; })
        .BeginNamespace("Inner")
        .AddConstant("Depth", 2)
        .EndNamespace()
        .EndNamespace();
    EXPECT_EQ(lua_gettop(L), 0);
    // The name already belongs to a standard table, so the new function must join it without
    // disturbing what is there.
    global.BeginNamespace("math").AddFunction("triple", [](double v) { return v * 3; });
    EXPECT_EQ(lua_gettop(L), 0);

    EXPECT_EQ(Eval("Game.Add(2, 3)").ToInteger(), 5);
    EXPECT_EQ(Eval("Game.Twice(4)").ToNumber(), 8.0);
    EXPECT_EQ(Eval("Game.KEY_A").ToInteger(), 65);
    EXPECT_EQ(Eval("Game.Name").ToString(), "ash");
    EXPECT_EQ(Eval("Game.Inner.Depth").ToInteger(), 2);
    // triple(2) gives 6 and floor(1.5) gives 1, which add up to 7. The sum needs both the added
    // function and the library's own.
    EXPECT_EQ(Eval("math.triple(2) + math.floor(1.5)").ToNumber(), 7.0);

    // Existing fields are plain: they can be overwritten; new names cannot be added.
    EXPECT_EQ(Run("Game.KEY_A = 1; Game.Add = nil"), "");
    EXPECT_EQ(Eval("Game.KEY_A").ToInteger(), 1);
    // Writing an unknown name is an error, while reading one gives nil, as the next line shows.
    EXPECT_THAT(Run("Game.Fresh = 1"), EndsWith("No writable member 'Fresh'"));
    EXPECT_TRUE(Eval("Game.Missing == nil").ToBool());
    // math stays an ordinary table.
    EXPECT_EQ(Run("math.fresh = 1"), "");
    // Without a metatable there is nothing to refuse new names, which is why the assignment to
    // math.fresh just before succeeds.
    EXPECT_TRUE(Eval("getmetatable(math) == nil").ToBool());
}

TEST_F(BinderTest, NamespacePropertiesUseGettersAndOptionalSetters)
{
    // A static can be used by the lambdas without a capture.
    static float scale = 1.0f;
    // The initializer of a static runs once per process, so the value is set again in case the
    // test is repeated.
    scale = 1.0f;
    luabridge::GetGlobalNamespace(L)
        .BeginNamespace("Time")
        .AddProperty(
            "timeScale", [] { return scale; }, [](float v) { scale = v < 0 ? 0 : v; })
        .AddProperty("fixed", [] { return 0.5; })
        .EndNamespace();
    EXPECT_EQ(lua_gettop(L), 0);

    EXPECT_EQ(Run("Time.timeScale = 2.5"), "");
    EXPECT_EQ(scale, 2.5f);
    EXPECT_EQ(Eval("Time.timeScale").ToNumber(), 2.5);
    EXPECT_EQ(Eval("Time.fixed").ToNumber(), 0.5);
    // A property without a setter has its own message, different from the one for a name that does
    // not exist.
    EXPECT_THAT(Run("Time.fixed = 1"), EndsWith("'fixed' is read-only"));
    EXPECT_THAT(Run("Time.other = 1"), EndsWith("No writable member 'other'"));
}

TEST_F(BinderTest, ClassesHaveConstructorsMethodsStaticsDataAndProperties)
{
    RegisterBody();
    EXPECT_EQ(lua_gettop(L), 0);

    // The two arguments go to x and y in order, so y is 2.
    EXPECT_EQ(Eval("Point(1, 2).y").ToNumber(), 2.0);
    EXPECT_EQ(Eval("Body().id").ToInteger(), 7);
    // The default id is 7, so Scale(3) gives 21, and double below gives 14.
    EXPECT_EQ(Eval("Body():Scale(3)").ToInteger(), 21);
    EXPECT_EQ(Eval("Body.Make(4).id").ToInteger(), 4);
    EXPECT_EQ(Eval("Body().double").ToInteger(), 14);
    // Assignments are statements and Eval takes an expression, so the steps are wrapped in a
    // function that is called at once.
    EXPECT_EQ(Eval("(function() local b = Body(); b.mass = 3; return b.mass end)()").ToNumber(), 3.0);
    EXPECT_EQ(Eval("(function() local b = Body(); b.name = 'x'; return b.name end)()").ToString(), "x");
    // One function as method and static function; the static form accepts nil.
    EXPECT_EQ(Eval("(function() local b = Body(); b:Rename('m'); return b.name end)()").ToString(), "m");
    // The nil becomes a null pointer, and the function answers false instead of raising an error.
    EXPECT_FALSE(Eval("Body.Rename(nil, 'n')").ToBool());
    // Methods are not reachable through the class table, while static functions are.
    EXPECT_TRUE(Eval("Body.Scale == nil and Body.Make ~= nil").ToBool());

    EXPECT_TRUE(Eval("Body().nothing == nil").ToBool());
    // On instances a member that can't be written gives the same text as an unknown one. Namespace
    // properties differ here, as they report "is read-only".
    EXPECT_THAT(Run("Body().id = 5"), EndsWith("No writable member 'id'"));
    EXPECT_THAT(Run("Body().q = 1"), EndsWith("No writable member 'q'"));
    EXPECT_THAT(Run("Body().double = 1"), EndsWith("No writable member 'double'"));
    EXPECT_THAT(Run("Body.extra = 1"), EndsWith("No writable member 'extra'"));

    // Metatables are visible and hold the methods.
    EXPECT_TRUE(Eval("getmetatable(Body()).Scale ~= nil").ToBool());
    // Each call of Point makes a new userdata, and Lua would compare those by identity. The
    // equality comes from the registered __eq.
    EXPECT_TRUE(Eval("Point(1, 2) == Point(1, 2) and Point(1, 2) ~= Point(2, 1)").ToBool());
}

TEST_F(BinderTest, ReopenedClassesKeepTheirMembersAndInstances)
{
    RegisterBody();
    // Kept in a global so that the instance outlives this chunk and exists before the class is
    // opened again.
    EXPECT_EQ(Run("early = Body()"), "");
    luabridge::GetGlobalNamespace(L)
        .BeginClass<Body>("Body")
        .AddFunction("Late", [](const Body& b) { return b.id + 1; })
        .EndClass();
    EXPECT_EQ(lua_gettop(L), 0);
    // The instance is older than the method and still finds it, so reopening has to extend the
    // existing metatable rather than make a new one. The result is 7 + 1.
    EXPECT_EQ(Eval("early:Late()").ToInteger(), 8);
    EXPECT_EQ(Eval("Body():Scale(2)").ToInteger(), 14);
    EXPECT_EQ(Eval("Body.Make(1).id").ToInteger(), 1);
}

TEST_F(BinderTest, ClassMembersAreReferencesAndAssignmentCopies)
{
    RegisterBody();
    Body engineBody;
    // Returning a pointer gives the script a reference to the C++ object, so writes from Lua can
    // be checked directly on engineBody.
    luabridge::GetGlobalNamespace(L).AddFunction("GetBody", [&engineBody]() { return &engineBody; });

    // Reading a member of class type gives a reference into its owner. With a copy, p.x = 5 would
    // change a temporary and engineBody would keep its 0.
    EXPECT_EQ(Run("local b = GetBody(); local p = b.position; p.x = 5; b.position.y = 6"), "");
    EXPECT_EQ(engineBody.position.x, 5.0f);
    EXPECT_EQ(engineBody.position.y, 6.0f);

    // Assigning works the other way: the value is copied into the member. Changing v to 9
    // afterwards leaves the engine's x at 1.
    EXPECT_EQ(Run("v = Point(1, 1); GetBody().position = v; v.x = 9"), "");
    EXPECT_EQ(engineBody.position.x, 1.0f);
    EXPECT_EQ(Run("local b = GetBody(); b.name = 'renamed'"), "");
    EXPECT_EQ(engineBody.name, "renamed");

    // A member of a Lua-owned value keeps its owner alive.
    const int before = liveBodies;
    // The Body is a temporary, and just a reference to its position is kept. A second collection
    // follows so that objects whose finalizers ran in the first cycle can be freed too.
    EXPECT_EQ(Run("held = Body().position; collectgarbage(); collectgarbage(); held.x = 3"), "");
    // One Body more than before: the owner is still alive although no variable names it. If it had
    // been collected, held.x would point into freed memory.
    EXPECT_EQ(liveBodies, before + 1);
    EXPECT_EQ(Eval("held.x").ToNumber(), 3.0);
    EXPECT_EQ(Run("held = nil; collectgarbage(); collectgarbage()"), "");
    // Dropping the member reference lets the owner go as well, so the count returns to its earlier
    // value.
    EXPECT_EQ(liveBodies, before);
}

TEST_F(BinderTest, OnlyValueInstancesAreDestroyedByLua)
{
    luabridge::GetGlobalNamespace(L).BeginClass<Probe>("Probe").AddConstructor<>().EndClass().AddFunction(
        "Engine",
        []()
        {
            // Owned by C++ and alive until the process ends, so Lua may refer to it but must not
            // run its destructor.
            static Probe engineOwned;
            return &engineOwned;
        });
    destroyedProbes = 0;
    EXPECT_EQ(Run("local a, b = Probe(), Engine(); a, b = nil, nil; collectgarbage(); collectgarbage()"), "");
    // Two userdata were collected but one destructor ran, the one for the Probe that the script
    // made.
    EXPECT_EQ(destroyedProbes, 1);
    // A script calling the finalizer itself cannot destroy an object twice or touch foreign userdata.
    EXPECT_EQ(Run("local p = Probe(); local gc = getmetatable(p).__gc; gc(p); gc(p); gc(io.stdout); gc(Engine())"), "");
    // Four finalizer calls add one to the count. The first call on p destroys it; the repeated
    // call, the one on io.stdout and the one on the engine's object have no such effect.
    EXPECT_EQ(destroyedProbes, 2);
    // The Probe that was finalized by hand is now collected as well, and its destructor must not
    // run a second time.
    EXPECT_EQ(Run("collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(destroyedProbes, 2);
}

TEST_F(BinderTest, ArgumentConversionRulesAndErrorTexts)
{
    RegisterBody();
    // One function for each way of taking an argument, and most return what they received, so that
    // the conversion itself can be seen in the result.
    luabridge::GetGlobalNamespace(L)
        .AddFunction("Int", [](int v) { return v; })
        .AddFunction("Num", [](double v) { return v; })
        .AddFunction("Bool", [](bool v) { return v; })
        .AddFunction("Str", [](const std::string& v) { return "[" + v + "]"; })
        .AddFunction("CStr", [](const char* v) { return v ? std::string(v) : std::string("null"); })
        .AddFunction("Char", [](char c) { return c; })
        .AddFunction("ByRef", [](const Point& p) { return p.x; })
        .AddFunction("ByValue", [](Point p) { return p.y; })
        .AddFunction("ByPointer", [](const Point* p) { return p != nullptr; })
        .AddFunction("Any", [](LuaRef v) { return std::string(v.TypeName()); });

    // Integers follow Lua's own rules: a numeric string and a float with a whole value are
    // accepted, while 3.5 is refused instead of being rounded.
    EXPECT_EQ(Eval("Int('12')").ToInteger(), 12);
    EXPECT_EQ(Eval("Int(3.0)").ToInteger(), 3);
    EXPECT_THAT(Run("Int(3.5)"), HasSubstr("number has no integer representation"));
    EXPECT_THAT(Run("Int({})"), HasSubstr("number expected, got table"));
    EXPECT_EQ(Eval("Num('2.5')").ToNumber(), 2.5);
    EXPECT_THAT(Run("Num(nil)"), HasSubstr("number expected, got nil"));
    EXPECT_THAT(Run("Num()"), HasSubstr("number expected, got no value"));
    // Lua's idea of truth applies, so 0 and an empty table are true, and nil and false are false.
    EXPECT_TRUE(Eval("Bool(0) == true and Bool(nil) == false and Bool({}) == true and Bool(false) == false").ToBool());
    // A std::string argument accepts all four of these values. Numbers become text, while a table
    // and nil become an empty string.
    EXPECT_EQ(Eval("Str('a') .. Str(5) .. Str({}) .. Str(nil)").ToString(), "[a][5][][]");
    // A const char* keeps nil apart from text by passing null. It is stricter with tables than
    // std::string, as the next line shows.
    EXPECT_EQ(Eval("CStr('t') .. CStr(7) .. CStr(nil)").ToString(), "t7null");
    EXPECT_THAT(Run("CStr({})"), HasSubstr("string expected, got table"));
    // Just the first character of a longer string is used, and numbers are not turned into text
    // for it.
    EXPECT_EQ(Eval("Char('xyz')").ToString(), "x");
    EXPECT_THAT(Run("Char(5)"), HasSubstr("string expected, got number"));

    // ByRef returns x, which is 4, and ByValue returns y, which is 5.
    EXPECT_EQ(Eval("ByRef(Point(4, 5)) + ByValue(Point(4, 5))").ToNumber(), 9.0);
    // A reference or a value can't stand for nil, so this is an error with its own text. A missing
    // argument is treated the same way. Pointers accept nil, as checked further down.
    EXPECT_THAT(Run("ByRef(nil)"), EndsWith("nil passed to reference"));
    EXPECT_THAT(Run("ByValue()"), EndsWith("nil passed to reference"));
    EXPECT_THAT(Run("ByRef(5)"), EndsWith("bad argument #1 to 'ByRef' (Point expected, got number)"));
    // The message uses the class name for an object the binder knows. A userdata of another
    // library, such as io.stdout, is reported by its plain Lua type.
    EXPECT_THAT(Run("ByRef(Body())"), HasSubstr("(Point expected, got Body)"));
    EXPECT_THAT(Run("ByRef(io.stdout)"), HasSubstr("(Point expected, got userdata)"));
    EXPECT_TRUE(Eval("ByPointer(nil) == false and ByPointer(Point(0, 0)) == true").ToBool());
    EXPECT_THAT(Run("ByPointer('p')"), HasSubstr("Point expected, got string"));
    EXPECT_THAT(Run("Body():Scale()"), HasSubstr("number expected"));
    // Taking the method from the metatable allows a call with nil as the instance, which a call
    // with a colon would not reach. The instance is then checked like any other reference.
    EXPECT_THAT(Run("getmetatable(Body()).Scale(nil, 1)"), EndsWith("nil passed to reference"));
    EXPECT_EQ(Eval("Any(nil) .. Any(1) .. Any(Point(0, 0))").ToString(), "nilnumberuserdata");
}

TEST_F(BinderTest, ResultsOfUnregisteredClassesAreRefused)
{
    static Unregistered object;
    luabridge::GetGlobalNamespace(L)
        .AddFunction("Present", []() { return &object; })
        .AddFunction("Absent", []() -> Unregistered* { return nullptr; })
        .AddFunction("Value", []() { return Unregistered(); });
    // A null pointer becomes nil without needing the class, so the missing registration shows up
    // just when there is an object to pass on.
    EXPECT_TRUE(Eval("Absent() == nil").ToBool());
    EXPECT_THAT(Run("Present()"), EndsWith("The class is not registered in LuaBridge"));
    EXPECT_THAT(Run("Value()"), EndsWith("The class is not registered in LuaBridge"));
}

TEST_F(BinderTest, ExceptionsBecomeLuaErrorsAndLuaErrorsUnwindCpp)
{
    // Captured by reference and filled further down, once the Lua function it has to call exists.
    LuaRef failing(L);
    luabridge::GetGlobalNamespace(L)
        .AddFunction("Throw", []() -> int { throw std::runtime_error("json type error"); })
        .AddFunction("CallBack", [&failing]() { return failing().ToInteger(); })
        .AddFunction("Raise",
                     [](lua_State* state)
                     {
                         // Stands for any C++ object that is alive when a Lua error is raised. Its
                         // destructor runs just if the error travels as a C++ exception; a long
                         // jump would skip it.
                         Probe local;
                         luaL_error(state, "raised");
                         return 0;
                     });

    // The text of the exception arrives unchanged, without a position in front, so it can be
    // compared exactly.
    EXPECT_EQ(Run("Throw()"), "json type error");
    EXPECT_EQ(Eval("select(2, pcall(Throw))").ToString(), "json type error");
    // A failing nested protected call (LuaException) reaches the script with the Lua text.
    EXPECT_EQ(Run("function bad() error('inner', 0) end"), "");
    // The error passes through three layers: Lua raises it in bad, the call through LuaRef turns
    // it into a LuaException, and the binding turns that back into a Lua error. Level 0 in error()
    // adds no position, so "inner" is the whole text.
    failing = LuaRef::Global(L, "bad");
    EXPECT_EQ(Run("CallBack()"), "inner");

    destroyedProbes = 0;
    EXPECT_THAT(Run("Raise()"), EndsWith("raised"));
    // Counts the local in Raise, which shows that the stack was unwound.
    EXPECT_EQ(destroyedProbes, 1);
}

TEST_F(BinderTest, ErrorsOutsideProtectedCallsThrowLuaException)
{
    luabridge::GetGlobalNamespace(L); // installs the panic handler
    // Indexing nil raises an error with no protected call around it. Lua then calls the panic
    // handler and would abort the process if the handler returned, so the handler has to leave by
    // throwing.
    lua_pushnil(L);
    try
    {
        lua_getfield(L, -1, "field");
        FAIL() << "no exception";
    }
    catch (const LuaException& e)
    {
        EXPECT_THAT(e.what(), HasSubstr("attempt to index a nil value"));
    }
    // The exception cut the operation short, so what it had pushed is still on the stack and is
    // removed by hand.
    lua_settop(L, 0);
    // The state is still usable.
    EXPECT_EQ(Eval("1 + 1").ToInteger(), 2);
    EXPECT_THROW(Eval("error").Set("x", 1), LuaException); // indexing a function
}

TEST_F(BinderTest, LuaRefTypesIndexingCallsAndIteration)
{
    EXPECT_EQ(Run("t = {a = 1, b = 'two', f = function(x, y) return x + y end, n = {1, 2, 3}}"), "");
    LuaRef t = LuaRef::Global(L, "t");
    EXPECT_TRUE(t.IsTable());
    EXPECT_TRUE(t["a"].IsNumber());
    EXPECT_TRUE(t["b"].IsString());
    EXPECT_TRUE(t["f"].IsFunction());
    EXPECT_TRUE(t["none"].IsNil());
    EXPECT_EQ(t["b"].ToString(), "two");
    EXPECT_EQ(t["n"].Length(), 3);
    // Indexes are those of Lua and start at 1, so 2 names the second element.
    EXPECT_EQ(t["n"][2].ToInteger(), 2);
    // The arguments may differ in type. 2 goes in as an integer and 3.5 as a float, and Lua adds
    // them to 5.5.
    EXPECT_EQ(t["f"](2, 3.5).ToNumber(), 5.5);

    t.Set("c", std::string("three"));
    t.Set("d", true);
    EXPECT_EQ(Eval("t.c .. tostring(t.d)").ToString(), "threetrue");
    LuaRef copy = t;
    // Equality means the same Lua table, not the same contents. Copying a LuaRef makes a second
    // reference to it.
    EXPECT_TRUE(copy == t);
    EXPECT_FALSE(copy == t["n"]);

    int count = 0;
    std::string keys;
    // The walk gives key and value as LuaRefs. Converting the key to text is harmless to the
    // iteration, as the three complete pairs below show.
    for (auto [key, value] : t["n"])
    {
        ++count;
        keys += key.ToString() + "=" + value.ToString() + ";";
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(keys, "1=1;2=2;3=3;");

    try
    {
        // Adding a number and a table fails inside Lua, and the error comes out of the call as a
        // C++ exception.
        t["f"](1, LuaRef::NewTable(L));
        FAIL() << "no exception";
    }
    catch (const LuaException& e)
    {
        EXPECT_THAT(e.what(), HasSubstr("attempt to perform arithmetic"));
    }
    // Checked last, so it covers indexing, calls, the finished iteration and the failed call
    // together.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BinderTest, LuaRefIsHarmlessAfterTheStateIsClosed)
{
    LuaRef table = LuaRef::NewTable(L);
    table.Set("x", 1);
    // Two references exist when the state closes, so each of them has to notice it, not just the
    // first.
    LuaRef copy = table;
    lua_close(L);
    // Tells TearDown that the state is already closed, as closing it twice would be an error.
    L = nullptr;
    // From here on reads and calls give nil, and Set does nothing. None of them may touch the
    // freed state.
    EXPECT_EQ(table.State(), nullptr);
    EXPECT_TRUE(table.IsNil());
    EXPECT_TRUE(table["x"].IsNil());
    EXPECT_TRUE(table().IsNil());
    table.Set("y", 2);
    // Copying and assigning would normally work with the Lua registry, which is gone by now.
    LuaRef another = copy;
    another = table;
    // The destructors release nothing.
}

TEST_F(BinderTest, GuardedReferencesCheckEveryAccess)
{
    // The flag stands in for an object that the engine has removed while scripts still hold
    // references to it.
    struct Component
    {
        Point position;
        bool alive = true;
    };
    // The first function gives the tag 42 for an object, and the second decides from the tag and
    // the flag whether a reference is still good. The text is the error a script sees otherwise.
    // Being static, the guard is still there when TearDown closes the state, after the test's
    // locals are gone.
    static const luabridge::ReferenceGuard guard{[](const void*) -> std::uint64_t { return 42; },
                                                 [](const void* object, std::uint64_t tag)
                                                 { return tag == 42 && static_cast<const Component*>(object)->alive; },
                                                 "component no longer exists"};
    RegisterBody();
    Component component;
    luabridge::GetGlobalNamespace(L)
        .BeginClass<Component>("Component")
        .AddData("position", &Component::position)
        .SetReferenceGuard(&guard)
        .EndClass()
        .AddFunction("Get", [&component]() { return &component; });

    // Both references are globals so that the later chunks can use them after the component has
    // been marked dead.
    EXPECT_EQ(Run("c = Get(); p = c.position; p.x = 2"), "");
    EXPECT_EQ(component.position.x, 2.0f);
    component.alive = false;
    EXPECT_THAT(Run("local x = c.position"), EndsWith("component no longer exists"));
    // p refers to a Point, a class without a guard of its own, yet the check of the component it
    // came from applies. Testing the component reference alone would leave such member references
    // open.
    EXPECT_THAT(Run("p.x = 3"), EndsWith("component no longer exists"));
    // Still 2, so the check came before the write and not after it.
    EXPECT_EQ(component.position.x, 2.0f);
}

TEST_F(BinderTest, EnumerationsAreValueClassesAndOwnershipIsVisible)
{
    RegisterBody();
    static Point enginePoint(1, 1);
    Sprite sprite;
    // The enumeration is registered like a class, under a name that differs from the C++ one. Its
    // constructor turns a number into a value, so LayerClass(0) is Layer::Background. The setter
    // of anchor takes the raw state because it has to ask who owns the argument before converting
    // it.
    luabridge::GetGlobalNamespace(L)
        .BeginClass<Layer>("LayerClass")
        .AddConstructorFunction([](int value) { return static_cast<Layer>(value); })
        .EndClass()
        .BeginClass<Sprite>("Sprite")
        .AddData("layer", &Sprite::layer)
        // Only nil or engine-owned points may be kept: a Lua-owned one would be collected.
        .AddProperty(
            "anchor", [](const Sprite& s) { return s.anchor; },
            [](lua_State* state)
            {
                // A raw setter finds the instance at index 1 and the new value at index 2.
                auto& s = luabridge::Stack<Sprite>::Get(state, 1);
                // Has to come before the pointer is stored. A refused assignment then leaves the
                // old anchor in place.
                if (luabridge::IsLuaOwned<Point>(state, 2))
                    return luaL_error(state, "engine-owned point expected");
                // Nil arrives as a null pointer, which is how a script clears the anchor.
                s.anchor = luabridge::Stack<Point*>::Get(state, 2);
                return 0;
            })
        .EndClass()
        .AddFunction("GetSprite", [&sprite]() { return &sprite; })
        .AddFunction("EnginePoint", []() { return &enginePoint; });

    EXPECT_EQ(Run("local s = GetSprite(); s.layer = LayerClass(0)"), "");
    EXPECT_EQ(sprite.layer, Layer::Background);
    // Numbers are not turned into the enumeration on assignment, so a script has to go through
    // LayerClass.
    EXPECT_THAT(Run("GetSprite().layer = 1"), HasSubstr("LayerClass expected, got number"));
    EXPECT_EQ(Run("GetSprite().anchor = EnginePoint()"), "");
    EXPECT_EQ(sprite.anchor, &enginePoint);
    // Point(0, 0) is made by the script and belongs to Lua, while EnginePoint returns a pointer to
    // a C++ object and is accepted.
    EXPECT_THAT(Run("GetSprite().anchor = Point(0, 0)"), EndsWith("engine-owned point expected"));
    EXPECT_EQ(Run("GetSprite().anchor = nil"), "");
    EXPECT_EQ(sprite.anchor, nullptr);
}
