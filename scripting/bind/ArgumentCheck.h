#pragma once
#include <string>

// Argument checks of bound functions, in one place, so that every binding answers a bad argument
// the same way. Two answers exist:
//   Expect  - the function cannot do its work but the script may go on: the message is logged as
//             an error and false comes back, so the caller returns its neutral value;
//   Require - a misuse the script must see: "<function>: <problem>" is raised as a Lua error (a
//             standard exception, turned into a Lua error by the binding boundary).
namespace luabridge
{
    enum class Severity
    {
        Warning,
        Error,
    };

    // Logs `message` (never used as a format) when the condition fails; returns the condition.
    bool Expect(bool condition, const std::string& message, Severity severity = Severity::Error);

    // Throws std::invalid_argument("<function>: <problem>") when the condition fails.
    void Require(bool condition, const char* function, const std::string& problem);
} // namespace luabridge
