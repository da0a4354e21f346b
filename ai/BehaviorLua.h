#pragma once
#include <cstdint>
#include <string>

#include "engine/ecs/EntityID.h"

struct lua_State;
struct Script;
class BlackBoard;

// The one place where behaviour trees call Lua: a global table of one of the behaviour scripts is
// looked up by name and one of its functions is called in protected mode with the table itself,
// optionally an `Entity` value of the owner, and the blackboard (nil when the tree has none).
// Nothing here throws: a missing table or a Lua error comes back as a status with its text.
namespace BehaviorLua
{
    enum class CallStatus
    {
        Called,  // the call ran; the result was taken
        NoTable, // the script is missing or defines no global table of that name
        Failed,  // a Lua error (also: the function is missing, or its result does not convert)
    };

    struct Call
    {
        const Script* script = nullptr;
        const std::string* table = nullptr;
        const char* function = nullptr;
        const EntityID* owner = nullptr; // null: the owner is not passed (services)
        BlackBoard* blackboard = nullptr;
    };

    CallStatus CallIgnoringResult(const Call& call, std::string& error);
    // The result's Lua truth.
    CallStatus CallForTruth(const Call& call, bool& truth, std::string& error);
    // The result converted as by Lua's integer argument check, narrowed to 32 bits.
    CallStatus CallForInteger(const Call& call, std::int32_t& value, std::string& error);

    // Whether the binder has registered the class with this key in the state (the Lua API does so
    // at start-up; until it has, values of that class are passed to scripts as nil).
    bool ClassRegistered(lua_State* L, const void* classKey);

    // The log texts, one per kind of failure.
    std::string LogicNodeError(const std::string& logicName, const std::string& error);
    std::string ConditionError(const std::string& nodeName, const std::string& function, const std::string& error);
    std::string ServiceError(const std::string& nodeName, const std::string& function, const std::string& error);
    std::string MissingTable(const char* scriptName, const std::string& table);
}
