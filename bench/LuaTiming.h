#pragma once
#include <ctime>
#include <stdexcept>

#include <lua.hpp>

namespace Bench
{
    // The thread's CPU time in nanoseconds: ratios measured with it hold on a busy machine too.
    inline double ThreadNanoseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
    }

    // The thread's CPU time of running a chunk, in nanoseconds (the compilation is not counted).
    inline double ThreadTimeChunk(lua_State* L, const char* code)
    {
        if (luaL_loadstring(L, code) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        const double start = ThreadNanoseconds();
        if (lua_pcall(L, 0, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        return ThreadNanoseconds() - start;
    }
} // namespace Bench
