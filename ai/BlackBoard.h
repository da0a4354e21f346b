#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/EntityID.h"
#include "engine/reflection/TypeName.h"
#include "scripting/ScriptData.h"

// A tree's memory: declared entries (name and type) and a Lua table holding their values.
// Only declared names reach the table: getters of other names give their zero value and setters
// do nothing. Declared types are for tools; no accessor checks them. A declared name whose value
// cannot be converted, or a blackboard without a table, raises a Lua error (a LuaException, which
// the binder turns back into a Lua error when a script made the call).
class BlackBoard
{
public:
    enum class EntryType : std::int32_t
    {
        Vector = 0,
        Float = 1,
        Bool = 2,
        Int = 3,
        Entity = 4,
    };

    struct BBEntry
    {
        std::string Name;
        EntryType Type = EntryType::Vector;
    };

    ScriptData EntryTable;
    std::vector<BBEntry> Entries;

    // Declaring a name again replaces its entry and moves it to the end; values stay in the table.
    void AddEntry(const std::string& name, EntryType type);
    void RemoveEntry(const std::string& name);
    bool HasEntry(const std::string& name) const;

    glm::vec2 GetVector(const std::string& name) const; // (0, 0) also for a nil value
    float GetFloat(const std::string& name) const;
    bool GetBool(const std::string& name) const; // Lua truth
    std::int32_t GetInt(const std::string& name) const;
    EntityID GetEntity(const std::string& name) const; // the id 0 (not the invalid id) also for nil

    void SetVector(const std::string& name, const glm::vec2& value);
    void SetFloat(const std::string& name, float value);
    void SetBool(const std::string& name, bool value);
    void SetInt(const std::string& name, std::int32_t value);
    void SetEntity(const std::string& name, EntityID value);
};

REFLECT_TYPE_NAME(class, BlackBoard)
REFLECT_TYPE_NAME(enum, BlackBoard::EntryType)
REFLECT_TYPE_NAME(struct, BlackBoard::BBEntry)
