/*
 * Answers a failed check either through the log, with control back at the caller, or by an
 * exception.
 */
#include "scripting/bind/ArgumentCheck.h"

#include <stdexcept>

#include "engine/LogSystem.h"

namespace luabridge
{
    bool Expect(bool condition, const std::string& message, Severity severity)
    {
        // Passed as the format itself, a message containing a percent sign would read arguments
        // nobody supplied.
        if (!condition && severity == Severity::Warning)
            LogWarning("%s", message.c_str());
        else if (!condition)
            LogError("%s", message.c_str());
        return condition;
    }

    void Require(bool condition, const char* function, const std::string& problem)
    {
        if (!condition)
            throw std::invalid_argument(std::string(function) + ": " + problem);
    }
} // namespace luabridge
