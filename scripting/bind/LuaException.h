#pragma once
#include <exception>
#include <string>

struct lua_State;

namespace luabridge
{
    // A Lua error seen from C++: the text is the Lua error message.
    class LuaException : public std::exception
    {
    public:
        // Takes the error object from the top of the stack and pops it.
        LuaException(lua_State* L, int status);
        explicit LuaException(std::string message, int status = 2 /* LUA_ERRRUN */);

        const char* what() const noexcept override { return message.c_str(); }
        int Status() const { return status; }

    private:
        std::string message;
        int status;
    };

    // Installs the panic handler: an error raised outside any protected call becomes a thrown
    // LuaException instead of aborting the process. Callers are expected to use protected calls;
    // this is the last resort.
    void InstallPanicHandler(lua_State* L);
} // namespace luabridge
