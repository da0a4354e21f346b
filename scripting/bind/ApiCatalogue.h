#pragma once
#include <string>
#include <vector>

// What the binder knows of the API it registers: every namespace and class, and each member with
// the kinds of its arguments and result as the C++ signature gives them. The API reference and the
// language-server definitions are written from it (tools/lua-api). Nothing is recorded unless a
// catalogue is given, so the game pays nothing for it.
namespace luabridge
{
    // A value crossing the boundary.
    struct ValueKind
    {
        enum Tag
        {
            Nothing, // no value (a function without result)
            Any,     // any Lua value (a LuaRef, or a result the binding pushes itself)
            Boolean,
            Integer,
            Number,
            String,
            Class,   // an instance of the bound class `classKey`
            Varargs, // a raw Lua function: the binder does not know its arguments
        };
        Tag tag = Nothing;
        const void* classKey = nullptr;
        bool orNil = false; // a pointer or a C string: nil stands for none
        bool list = false;  // a table of such values at 1, 2, ...

        bool operator==(const ValueKind&) const = default;
    };

    enum class MemberKind
    {
        Function,        // a field of a namespace (or of _G) holding a function
        Method,          // called on an instance: v:f(...)
        StaticFunction,  // in the class table: Class.f(...)
        MethodAndStatic, // both: v:f(...) and Class.f(v, ...)
        Constructor,     // Class(...)
        Property,        // read (and written, when writable) through getter and setter
        Data,            // a data member of an instance
        Constant,        // a plain field of a namespace
    };

    // One way to call a function: what it takes and what it gives.
    struct ApiForm
    {
        std::vector<ValueKind> arguments;
        ValueKind result;

        bool operator==(const ApiForm&) const = default;
    };

    struct ApiMember
    {
        std::string scope; // the namespace or class path ("" is the global table)
        std::string name;
        MemberKind kind = MemberKind::Function;
        // A method's instance is not among them; a method-and-static function lists what its static
        // form takes, whose first value (if any) is the instance in the method form.
        std::vector<ValueKind> arguments;
        ValueKind result; // of a property, data member or constant: its value's kind
        // A function that reads its own arguments may be called in more ways than the one above.
        std::vector<ApiForm> otherForms;
        bool writable = false;
        std::string value; // a constant's value as Lua source; empty for an instance of a class
    };

    struct ApiScope
    {
        std::string path; // dotted from the global table
        bool isClass = false;
        const void* classKey = nullptr;
    };

    class ApiCatalogue
    {
    public:
        // A scope opened again keeps its first place.
        void AddScope(const ApiScope& scope);
        // A member registered again under the same scope, name and kind replaces the first record
        // in its place, as the later registration replaces the field in Lua.
        void AddMember(ApiMember member);

        const std::vector<ApiScope>& Scopes() const { return scopes; }
        const std::vector<ApiMember>& Members() const { return members; }
        // The registered name of a bound class; empty when the class was never registered.
        std::string ClassName(const void* classKey) const;

    private:
        std::vector<ApiScope> scopes;
        std::vector<ApiMember> members;
    };

    // From now on, registration records into `catalogue` (null stops recording). Main thread only,
    // as all registration is.
    void RecordApi(ApiCatalogue* catalogue);

    namespace detail
    {
        ApiCatalogue* Recording();
        std::string ScopePath(const std::string& parent, const char* name);
    } // namespace detail
} // namespace luabridge
