/*
 * The tests register a small API on a fresh Lua state while an ApiCatalogue listens, then compare
 * the recorded members and scopes with expected lines of text. The same catalogue is turned into a
 * reference and into definitions, and pieces of both texts are looked up. The last test starts the
 * real scripting system with recording on and sets the catalogue's names against those that
 * BoundNames finds by walking the live Lua tables. Recording is a switch held by a scoped object,
 * so registration has to happen while that object lives. The walk in turn has to finish before the
 * state is shut down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scripting/ScriptingSystem.h"
#include "scripting/bind/ApiCatalogue.h"
#include "scripting/bind/Binder.h"
#include "tools/lua-api/LuaApiWriter.h"

using luabridge::ApiCatalogue;
using luabridge::ApiMember;
using luabridge::MemberKind;
using luabridge::ValueKind;

namespace ApiCatalogueTestsLocal
{
    struct Point
    {
        float x = 0, y = 0;
        Point() = default;
        Point(float x, float y) : x(x), y(y) {}
        // A plain sum rather than a distance, so Point(1, 2) gives 3. The tests look at the
        // method's recorded signature, not at this number.
        float Length() const { return x + y; }
    };

    enum class Side
    {
        Left,
        Right,
    };

    struct Body
    {
        Point position;
        int id = 7;
        Side side = Side::Left;
    };

    // Used as a result type but never passed to BeginClass, so the catalogue has no name for its
    // key. This is the case that Line prints as "?".
    struct Unregistered
    {
    };

    // Records while it lives.
    struct Recording
    {
        // The catalogue is handed over by address and has to outlive this object.
        explicit Recording(ApiCatalogue& catalogue) { luabridge::RecordApi(&catalogue); }
        // The null pointer ends recording, also when a failed assertion leaves the scope early.
        // Registrations after it add nothing to the catalogue.
        ~Recording() { luabridge::RecordApi(nullptr); }
    };

    // A member as one line: what it is, how it is called, and its kinds.
    std::string Line(const ApiCatalogue& catalogue, const ApiMember& m)
    {
        // Gives one kind as a word with its suffixes. A class is looked up by its key when the
        // line is printed, not when the function was registered, so Geo.Mix can show Point
        // although Point is registered after it.
        const auto text = [&](const ValueKind& k) -> std::string
        {
            // Indexed by the kind's tag, so the order of the words has to follow the tag values.
            // The empty entry falls through to "?" below.
            static const char* names[] = {"nothing", "any", "boolean", "integer", "number", "string", "", "..."};
            const std::string name = k.tag == ValueKind::Class ? catalogue.ClassName(k.classKey) : names[k.tag];
            return (name.empty() ? "?" : name) + (k.list ? "[]" : "") + (k.orNil ? "?" : "");
        };
        // Writes one call form. The separator is added before each argument but the first, so no
        // arguments give "()" and two numbers give "(number, number)".
        const auto form = [&](const std::vector<ValueKind>& arguments, const ValueKind& result)
        {
            std::string list;
            for (const ValueKind& k : arguments)
                list += (list.empty() ? "" : ", ") + text(k);
            return "(" + list + ") -> " + text(result);
        };
        // Indexed by the numeric value of the member's kind. A new or moved MemberKind has to be
        // matched here, or members would be printed under the wrong word.
        static const char* kinds[] = {"function",    "method",   "static", "method+static",
                                      "constructor", "property", "data",   "constant"};
        std::string line = std::string(kinds[static_cast<int>(m.kind)]) + " " + m.scope + "." + m.name;
        // Constants, properties and data return early because they have a value or a result but no
        // call form. The value is printed as the catalogue holds it, with the quotes of a string
        // already in place.
        if (m.kind == MemberKind::Constant)
            return line + " = " + m.value + " : " + text(m.result);
        if (m.kind == MemberKind::Property || m.kind == MemberKind::Data)
            return line + " : " + text(m.result) + (m.writable ? "" : " read-only");
        // The first form sits in the member itself and further ones in otherForms, so a function
        // with a single signature prints without a "|".
        line += form(m.arguments, m.result);
        for (const luabridge::ApiForm& other : m.otherForms)
            line += " | " + form(other.arguments, other.result);
        return line;
    }

    class ApiCatalogueTest : public ::testing::Test
    {
    protected:
        // Registers the whole sample API anew for each test. The cases are picked to cover one
        // kind of signature or member each, and their order matters, since the first test compares
        // the recorded order too.
        void SetUp() override
        {
            L = luaL_newstate();
            luaL_openlibs(L);
            // Local to SetUp, so recording has ended by the time a test body runs. The test that
            // registers without a catalogue depends on this.
            const Recording recording(catalogue);
            const auto global = luabridge::GetGlobalNamespace(L);
            // Functions that take a lua_State have no signature to read kinds from, so Raw is
            // recorded as "(...) -> any". Pick has the same C++ shape but states its two forms
            // through Forms. Near also asks for the state, yet its Point argument can still be
            // read from the signature.
            global.BeginNamespace("Geo")
                .AddFunction("Mix", [](float, std::int64_t, bool, std::string, const char*, luabridge::LuaRef)
                             { return Point(); })
                .AddFunction("Raw", [](lua_State*) { return 0; })
                .AddFunction("Pick", [](lua_State*) { return 1; },
                             luabridge::Forms<std::optional<Point>(std::string),
                                              std::vector<Point>(std::int64_t, std::nullptr_t, std::optional<double>)>())
                .AddFunction("Near", [](lua_State*, const Point& p) { return p.Length() < 1; })
                .AddFunction("Find", [](int) -> Point* { return nullptr; })
                .AddFunction("Forget", [](Point*) {})
                .AddFunction("Hidden", []() -> Unregistered* { return nullptr; })
                .AddConstant("KEY_A", 65)
                .AddConstant("Name", "ash \"grey\"")
                .AddConstant("Half", 0.5)
                .AddProperty("count", [] { return 3; })
                .AddProperty(
                    "scale", [] { return 1.0; }, [](double) {})
                .BeginNamespace("Inner")
                .AddConstant("Depth", 2)
                .EndNamespace()
                .EndNamespace();
            // The table belongs to Lua's standard library, so this extends it instead of creating
            // a namespace table of its own. The catalogue still lists math as a scope.
            global.BeginNamespace("math").AddFunction("triple", [](double v) { return v * 3; });
            // A class without members. It adds a scope but no member line, which tests that such a
            // class is not lost from the reference.
            global.BeginClass<Side>("Side").EndClass();
            // The operators here have different shapes: __unm takes just the instance, __add one
            // more operand, and __mul states two forms by hand. dot and __type are registered as
            // method and static at once, so one entry has to serve both ways of calling.
            global.BeginClass<Point>("Point")
                .AddConstructor<float, float>()
                .AddData("x", &Point::x)
                .AddData("y", &Point::y)
                .AddFunction("Length", &Point::Length)
                .AddFunction("__add", [](const Point& a, const Point& b) { return Point(a.x + b.x, a.y + b.y); })
                .AddFunction("__unm", [](const Point& a) { return Point(-a.x, -a.y); })
                .AddFunction("__mul", [](lua_State*) { return 1; }, luabridge::Forms<Point(double), Point(const Point&)>())
                .AddFunction("__eq", [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; })
                .AddFunctionAndStatic("dot", [](const Point& a, const Point& b) { return a.x * b.x + a.y * b.y; })
                .AddFunctionAndStatic("__type", [] { return std::string("Point"); })
                .AddStaticFunction("new", [](lua_State*) { return 1; })
                .EndClass()
                .BeginClass<Body>("Body")
                .AddConstructorFunction([](const Body& other) { return other; })
                .AddData("position", &Body::position)
                .AddData("id", &Body::id, false)
                .AddData("side", &Body::side, [](Body& b, lua_State*) { b.side = Side::Right; })
                .AddProperty("double", [](const Body& b) { return b.id * 2; })
                .AddProperty(
                    "moved", [](const Body& b) { return b.position.x != 0; }, [](Body&, bool) {})
                .AddFunction("Owner",
                             [](Body&) -> Body&
                             {
                                 // Static, because the function returns a reference that has to
                                 // stay valid after the call has ended.
                                 static Body owner;
                                 return owner;
                             })
                .EndClass();
            // Reopened by a later step: new members join, the class keeps its first place.
            global.BeginClass<Point>("Point").AddStaticFunction("zero", [] { return Point(); });
        }
        // The catalogue is a separate member of the fixture and is not touched by closing the
        // state.
        void TearDown() override { lua_close(L); }

        lua_State* L = nullptr;
        ApiCatalogue catalogue;
    };
} // namespace
using namespace ApiCatalogueTestsLocal;

TEST_F(ApiCatalogueTest, EveryRegistrationIsRecordedWithTheKindsOfItsSignature)
{
    // The catalogue is flattened to text so that a mismatch shows as readable lines instead of
    // nested structures.
    std::vector<std::string> lines;
    for (const ApiMember& m : catalogue.Members())
        lines.push_back(Line(catalogue, m));
    // The lines stand in order of registration, which is why Point.zero comes last, after the
    // members of Body. A C++ pointer is shown with "?" because null and nil correspond: const
    // char* becomes "string?" and Point* becomes "Point?", while std::string and const Point&
    // carry no mark.
    const std::vector<std::string> expected = {
        "function Geo.Mix(number, integer, boolean, string, string?, any) -> Point",
        "function Geo.Raw(...) -> any",
        "function Geo.Pick(string) -> Point? | (integer, nothing, number?) -> Point[]",
        "function Geo.Near(Point) -> boolean", // the state is no Lua value
        "function Geo.Find(integer) -> Point?",
        "function Geo.Forget(Point?) -> nothing",
        "function Geo.Hidden() -> ??", // a class the API never registers
        "constant Geo.KEY_A = 65 : integer",
        "constant Geo.Name = \"ash \\\"grey\\\"\" : string",
        "constant Geo.Half = 0.5 : number",
        "property Geo.count : integer read-only",
        "property Geo.scale : number",
        "constant Geo.Inner.Depth = 2 : integer",
        "function math.triple(number) -> number",
        "constructor Point.__call(number, number) -> Point",
        "data Point.x : number",
        "data Point.y : number",
        "method Point.Length() -> number", // the instance is not an argument
        "method Point.__add(Point) -> Point",
        "method Point.__unm() -> Point",
        "method Point.__mul(number) -> Point | (Point) -> Point",
        "method Point.__eq(Point) -> boolean",
        "method+static Point.dot(Point, Point) -> number", // the static form's arguments
        "method+static Point.__type() -> string",
        "static Point.new(...) -> any",
        "constructor Body.__call(Body) -> Body",
        "data Body.position : Point",
        "data Body.id : integer read-only",
        "data Body.side : Side", // written through its own setter
        "property Body.double : integer read-only",
        "property Body.moved : boolean",
        "method Body.Owner() -> Body",
        "static Point.zero() -> Point",
    };
    // Comparing the whole lists also catches a member recorded twice, one left out and one out of
    // order.
    EXPECT_EQ(lines, expected);

    // Scopes follow the order in which they were first opened. Geo.Inner stands before math
    // because it was opened inside Geo, and Point appears once although it was opened twice.
    std::vector<std::string> scopes;
    for (const luabridge::ApiScope& s : catalogue.Scopes())
        scopes.push_back(s.path + (s.isClass ? " class" : ""));
    EXPECT_EQ(scopes,
              (std::vector<std::string>{"Geo", "Geo.Inner", "math", "Side class", "Point class", "Body class"}));
}

TEST_F(ApiCatalogueTest, NothingIsRecordedWithoutACatalogue)
{
    // The count is taken after SetUp, so it holds the sample API. The next line adds a function
    // and a constant to the same state, and neither may change it.
    const std::size_t before = catalogue.Members().size();
    luabridge::GetGlobalNamespace(L).BeginNamespace("Late").AddFunction("f", [] {}).AddConstant("K", 1);
    EXPECT_EQ(catalogue.Members().size(), before);
    // Class names learned while recording can still be looked up after it has ended.
    EXPECT_EQ(catalogue.ClassName(luabridge::ClassKey<Point>()), "Point");
    // A type that was never registered gives an empty name instead of an error. Line relies on
    // this when it tests for an empty name.
    EXPECT_EQ(catalogue.ClassName(luabridge::ClassKey<std::vector<int>>()), "");
}

// The two texts say the same thing in their own forms: each case is a piece that must appear.
TEST_F(ApiCatalogueTest, TheReferenceAndTheDefinitionsShowEachKindInTheirForm)
{
    // Both texts are made from the one catalogue, so a difference between them comes from the
    // writer and not from registration.
    const std::string reference = LuaApiWriter::Reference(catalogue);
    const std::string definitions = LuaApiWriter::Definitions(catalogue);
    // The 33 names match the 33 lines of the first test. The index sorts by name, so Body comes
    // before Side although Side was registered first. Where all forms give the same result it is
    // written once, as for __mul; Pick's two results differ and are listed separately. The
    // unregistered class of Hidden is written as "userdata?".
    const std::vector<std::string> inReference = {
        "3 namespaces, 3 classes,\n33 names.",
        "- Namespaces: [Geo](#geo) · [Geo.Inner](#geoinner) · [math](#math)\n",
        "- Classes: [Body](#body) · [Point](#point) · [Side](#side)\n",
        "| `Mix` | function | `Geo.Mix(number, integer, boolean, string, string?, any)` | [Point](#point) |",
        "| `Find` | function | `Geo.Find(integer)` | [Point](#point) or nil |",
        "| `Forget` | function | `Geo.Forget(Point?)` | nothing |",
        "| `Raw` | function | `Geo.Raw(...)` | any |",
        // Each form on its line; results differ, so each form has its own.
        "| `Pick` | function | `Geo.Pick(string)`<br>`Geo.Pick(integer, nil, number?)` | [Point](#point) or "
        "nil<br>[Point](#point)[] |",
        "| `Hidden` | function | `Geo.Hidden()` | userdata? |",
        "| `count` | property, read-only | `Geo.count` | integer |",
        "| `KEY_A` | constant | `Geo.KEY_A` | integer `65` |",
        "## math\n\nLua's standard table, with these additions.",
        // Made, held, done, then operators: whatever the order of registration.
        "| `__call` | constructor | `Point(number, number)` | [Point](#point) |\n"
        "| `x` | field | `p.x` | number |\n"
        "| `y` | field | `p.y` | number |\n"
        "| `Length` | method | `p:Length()` | number |\n"
        "| `dot` | method and static function | `p:dot(Point)`, `Point.dot(Point, Point)` | number |\n"
        "| `new` | static function | `Point.new(...)` | any |\n"
        "| `zero` | static function | `Point.zero()` | [Point](#point) |\n"
        "| `__add` | operator | `p + Point` | [Point](#point) |\n"
        "| `__unm` | operator | `-p` | [Point](#point) |\n"
        "| `__mul` | operator | `p * number`<br>`p * Point` | [Point](#point) |\n"
        "| `__eq` | operator | `p == Point` | boolean |\n"
        "| `__type` | method and static function | `p:__type()`, `Point.__type()` | string |\n",
        "| `id` | field, read-only | `b.id` | integer |",
        "| `side` | field | `b.side` | [Side](#side) |",
        "## Side\n\nClass.\n\nNo members of its own.\n",
    };
    // Each search starts at the beginning of the text, so the order of the pieces in the list is
    // free. Order within the text is checked just where one piece spans several lines.
    for (const std::string& piece : inReference)
        EXPECT_NE(reference.find(piece), std::string::npos) << piece;

    // Parameters are named by position. The first form becomes the function's own signature, and
    // further ones become overload lines. A method form drops the instance: dot has two Points as
    // a static function but one argument after the colon. __type has no argument that could be the
    // instance, so it is written with a dot.
    const std::vector<std::string> inDefinitions = {
        "---@meta\n",
        "---@class Point\n---@field x number\n---@field y number\n---@operator add(Point): Point\n"
        "---@operator unm: Point\n---@operator mul(number): Point\n---@operator mul(Point): Point\n"
        "---@overload fun(arg1: number, arg2: number): Point\nPoint = {}\n",
        "---@param arg1 string\n---@return Point?\n---@overload fun(arg1: integer, arg2: nil, arg3: number?): Point[]\n"
        "function Geo.Pick(arg1) end\n",
        "---@param arg1 number\n---@param arg2 integer\n---@param arg3 boolean\n---@param arg4 string\n"
        "---@param arg5 string?\n---@param arg6 any\n---@return Point\nfunction Geo.Mix(arg1, arg2, arg3, arg4, arg5, "
        "arg6) end\n",
        "---@param ... any\n---@return any\nfunction Geo.Raw(...) end\n",
        "---@param arg1 Point?\nfunction Geo.Forget(arg1) end\n",
        "---@return userdata?\nfunction Geo.Hidden() end\n",
        "---@class Geo\n---@field count integer (read-only)\n---@field scale number\nGeo = {}\n"
        "Geo.KEY_A = 65\nGeo.Name = \"ash \\\"grey\\\"\"\nGeo.Half = 0.5\n",
        "---@return number\nfunction Point:Length() end\n",
        "---@param arg1 Point\n---@return number\nfunction Point:dot(arg1) end\n",
        "---@return string\nfunction Point.__type() end\n",
        "---@class Body\n---@field position Point\n---@field id integer (read-only)\n---@field side Side\n",
        "---@overload fun(arg1: Body): Body\nBody = {}\n",
        "---@param arg1 number\n---@return number\nfunction math.triple(arg1) end\n",
        "Geo.Inner = {}\nGeo.Inner.Depth = 2\n",
    };
    for (const std::string& piece : inDefinitions)
        EXPECT_NE(definitions.find(piece), std::string::npos) << piece;
    // The language server's own `math` stays as it is; comparisons have no operator form there.
    EXPECT_EQ(definitions.find("---@class math"), std::string::npos);
    // An assignment like this would describe the standard table as a new and empty one, hiding its
    // own functions.
    EXPECT_EQ(definitions.find("math = {}"), std::string::npos);
    EXPECT_EQ(definitions.find("---@operator eq"), std::string::npos);
    // __add is already given by its operator line, so it must not appear a second time as a
    // method.
    EXPECT_EQ(definitions.find("function Point:__add"), std::string::npos);

    // A raw function without its forms would leave the reader guessing: the tool refuses it.
    EXPECT_EQ(LuaApiWriter::Undescribed(catalogue), (std::vector<std::string>{"Geo.Raw", "Point.new"}));
}

namespace ApiCatalogueTestsLocal
{
    // Every name in the state that the standard libraries did not put there, as "Scope.name" ("" for
    // the global table): namespace fields and properties, class statics, constructors, methods and
    // members. The walk reads the tables the binder builds, not what it records.
    class BoundNames
    {
    public:
        // The whole walk happens here, and afterwards just the names are of use. The second state
        // holds nothing but the standard libraries and serves as the measure of what was there
        // before the API.
        explicit BoundNames(lua_State* L) : L(L), plain(luaL_newstate())
        {
            luaL_openlibs(plain);
            // The caller's stack height is kept so that the walk leaves the inspected state as it
            // found it.
            const int top = lua_gettop(L);
            lua_pushglobaltable(L);
            // The empty scope stands for the global table. Namespaces and class tables are reached
            // from there, while instance methods are found separately through the registry.
            Table(lua_gettop(L), "");
            Classes();
            lua_settop(L, top);
            // After this Standard can't be called any more, so the other methods are of use just
            // during construction.
            lua_close(plain);
        }

        // Globals are stored with a leading dot, as in ".GetTransform", because scope and name are
        // joined even when the scope is empty. The catalogue's names are built the same way, so
        // the two sets can be compared directly.
        std::set<std::string> names;

    private:
        // Whether the plain state has `scope.key` ("" scope: the global).
        bool Standard(const std::string& scope, const std::string& key)
        {
            // The scope is checked to be a table before its field is read, since indexing nil
            // would raise an error outside a protected call. For "Geo" and "Mix" the plain state
            // has no Geo, so the test stops there with false.
            const bool has = scope.empty() ? lua_getglobal(plain, key.c_str()) != LUA_TNIL
                                           : lua_getglobal(plain, scope.c_str()) == LUA_TTABLE &&
                                                 lua_getfield(plain, -1, key.c_str()) != LUA_TNIL;
            // One or two values were pushed, depending on where the test stopped. Clearing the
            // whole stack is fine because nothing else keeps values in this state.
            lua_settop(plain, 0);
            return has;
        }

        // A namespace (or the global table): its fields, its properties and, for each table that
        // is a namespace or a class, what that holds.
        void Table(int index, const std::string& scope)
        {
            // The nil is the starting key for lua_next. The loop needs the key on top at each
            // turn, so Field has to leave the stack at the height it was given.
            lua_pushnil(L);
            while (lua_next(L, index))
            {
                // Number keys are skipped before the conversion, because lua_tostring changes a
                // number into a string in place and that would confuse the next lua_next.
                if (lua_type(L, -2) == LUA_TSTRING)
                    Field(lua_gettop(L), scope, lua_tostring(L, -2));
                lua_pop(L, 1);
            }
            // The fields alone don't show the properties, whose getters are kept in a table inside
            // the metatable. The marker shows that the metatable belongs to a namespace and that
            // such a table can be expected.
            if (lua_getmetatable(L, index) && lua_rawgetp(L, -1, &luabridge::detail::namespaceMarkerKey) != LUA_TNIL)
            {
                // The marker lies on top at this point, so the metatable is at -2.
                lua_rawgetp(L, -2, &luabridge::detail::propertyGetKey);
                Keys(lua_gettop(L), scope);
            }
            // The conditions above may have left none, one or several values. Cutting back to the
            // table's own index handles each case.
            lua_settop(L, index);
        }

        // Sorts one entry by what it is: a plain value, a standard table, a namespace or a class
        // table. It takes the value's absolute stack index, which stays right while more values
        // are pushed.
        void Field(int value, const std::string& scope, const std::string& key)
        {
            const std::string path = scope.empty() ? key : scope + "." + key;
            if (!lua_istable(L, value))
            {
                // Values that the plain state also has, such as print, are left out.
                if (!Standard(scope, key))
                    names.insert(scope + "." + key);
                return;
            }
            // This entry is the global table itself. Going on would report the API's globals a
            // second time, under names such as "_G.Geo".
            if (scope.empty() && key == "_G")
                return;
            if (scope.empty() && Standard("", key))
            {
                // A standard table the API extends: only what it added.
                lua_pushnil(L);
                // For math this skips floor, which the plain state has too, and keeps an added
                // function such as triple.
                while (lua_next(L, value))
                {
                    if (lua_type(L, -2) == LUA_TSTRING && !Standard(key, lua_tostring(L, -2)))
                        names.insert(key + "." + lua_tostring(L, -2));
                    lua_pop(L, 1);
                }
                return;
            }
            if (!lua_getmetatable(L, value))
                return; // a plain table, such as Globals
            // The index is fixed now because the next two lookups each leave a value on the stack,
            // which would shift a relative index.
            const int meta = lua_gettop(L);
            const bool isNamespace = lua_rawgetp(L, meta, &luabridge::detail::namespaceMarkerKey) != LUA_TNIL;
            // The raw lookup reads the metatable's own entry and does not follow any __index.
            lua_pushstring(L, "__call");
            const bool constructs = lua_rawget(L, meta) != LUA_TNIL;
            lua_settop(L, value);
            // A nested namespace is walked with its full path, so the entries of Inner come out as
            // "Geo.Inner.Depth".
            if (isNamespace)
                return Table(value, path);
            // A class table: its static functions and its constructor.
            Keys(value, path);
            // The constructor is an entry of the class table's metatable, so the walk over the
            // class table itself can't find it.
            if (constructs)
                names.insert(path + ".__call");
        }

        // Takes each string key without asking the plain state, so it suits tables that the binder
        // made. The index has to be absolute and has to refer to a table, as lua_next requires.
        void Keys(int index, const std::string& scope)
        {
            lua_pushnil(L);
            while (lua_next(L, index))
            {
                if (lua_type(L, -2) == LUA_TSTRING)
                    names.insert(scope + "." + lua_tostring(L, -2));
                lua_pop(L, 1);
            }
        }

        // Methods and members of each class: its instance metatable, found in the registry.
        void Classes()
        {
            lua_pushnil(L);
            while (lua_next(L, LUA_REGISTRYINDEX))
            {
                const int meta = lua_gettop(L);
                // The registry holds other things as well, so an entry counts as a class when it
                // has a light userdata key, is a table and carries a class name. The name is read
                // just after the table check, because a raw read needs a table.
                if (lua_type(L, -2) == LUA_TLIGHTUSERDATA && lua_istable(L, meta) &&
                    lua_rawgetp(L, meta, &luabridge::detail::classNameKey) == LUA_TSTRING)
                {
                    const std::string scope = lua_tostring(L, -1);
                    lua_pushnil(L);
                    while (lua_next(L, meta))
                    {
                        // The binder puts these three into the metatable for its own work.
                        // Registered metamethods such as __eq or __add are not among them and
                        // count as names.
                        const bool binders =
                            lua_type(L, -2) == LUA_TSTRING &&
                            std::set<std::string>{"__index", "__newindex", "__gc"}.count(lua_tostring(L, -2)) != 0;
                        if (lua_type(L, -2) == LUA_TSTRING && !binders)
                            names.insert(scope + "." + lua_tostring(L, -2));
                        lua_pop(L, 1);
                    }
                    // Data members and properties have no entry of their own among the methods, so
                    // their names are taken from the getter table.
                    lua_rawgetp(L, meta, &luabridge::detail::propertyGetKey);
                    Keys(lua_gettop(L), scope);
                }
                // Drops the value and all that was pushed above it but leaves the registry key,
                // which lua_next needs to go on.
                lua_settop(L, meta - 1);
            }
        }

        // Borrowed from the caller and not closed here, unlike the plain state, which this class
        // creates and closes itself.
        lua_State* L;
        lua_State* plain;
    };
} // namespace
using namespace ApiCatalogueTestsLocal;

// The catalogue is taken from registration, the reference from the catalogue: a name put into the
// state past the binder's registration calls would be missing from the reference.
TEST(ApiCatalogueShipped, TheCatalogueHoldsEveryNameTheAPIPutsIntoTheState)
{
    ApiCatalogue catalogue;
    {
        // Recording has to begin before Startup, as names registered earlier would be missing. The
        // block ends it before the state is examined.
        const Recording recording(catalogue);
        ASSERT_TRUE(ScriptingSystem::Get().Startup());
    }
    // A set, because the live names come as a set too: a name registered twice counts once on both
    // sides.
    std::set<std::string> recorded;
    for (const ApiMember& m : catalogue.Members())
        recorded.insert(m.scope + "." + (m.kind == MemberKind::Constructor ? "__call" : m.name));
    // The names are held as plain strings, so they stay valid after the shutdown on the next line.
    const std::set<std::string> live = BoundNames(ScriptingSystem::luaState).names;
    ScriptingSystem::Get().Shutdown();

    std::vector<std::string> missing, extra;
    // std::set_difference needs sorted ranges, which the sets provide. Two separate lists make a
    // failure name the entries on each side, rather than just say that the sets differ.
    std::set_difference(live.begin(), live.end(), recorded.begin(), recorded.end(), std::back_inserter(missing));
    std::set_difference(recorded.begin(), recorded.end(), live.begin(), live.end(), std::back_inserter(extra));
    EXPECT_EQ(missing, std::vector<std::string>{}) << "in the state, not in the catalogue";
    EXPECT_EQ(extra, std::vector<std::string>{}) << "in the catalogue, not in the state";
    // Two empty sets would pass the comparisons above, so this makes sure that a large API was
    // really registered.
    EXPECT_GT(recorded.size(), 600u);
    // Every function of the shipped API has its arguments and results in the reference.
    EXPECT_EQ(LuaApiWriter::Undescribed(catalogue), std::vector<std::string>{});
    // Spot checks for the spelling of the names in different places: inside a scope, in the global
    // table with its leading dot, a constructor and a constant.
    EXPECT_TRUE(recorded.count("Audio.PlaySound") && recorded.count("Entity.GetTransform") &&
                recorded.count(".GetTransform") && recorded.count("vec2.__call") && recorded.count("Input.KEY_A"));
}
