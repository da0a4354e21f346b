/*
 * Holds the single map of type records and answers lookups by id, by name and by ancestry, the
 * last by climbing parent ids through the same map.
 */
#include "engine/reflection/Database.h"

#include "engine/LogSystem.h"

namespace Reflection
{
    Database::Map& Database::Get()
    {
        static Map map;
        return map;
    }

    bool IsRegistered(std::uint64_t id) { return Database::Get().contains(id); }

    TypeInfo& Database::GetType(std::uint64_t id)
    {
        auto& map = Get();
        auto found = map.find(id);
        if (found == map.end())
            throw TypeNotFound();
        return found->second;
    }

    TypeInfo& Database::GetTypeByName(std::string_view name)
    {
        auto& map = Get();
        // Ids hash the qualified name, so "ECS::Tag" can hit here, while a display name such as
        // "Tag" falls through to the scan.
        auto found = map.find(Hashing::HashString(name));
        if (found != map.end())
            return found->second;
        for (auto& [id, record] : map)
        {
            if (record.name == name)
                return record;
        }
        throw TypeNotFound();
    }

    TypeInfo& Database::GetTypeOrEmpty(std::uint64_t id, std::string_view qualifiedName)
    {
        auto& map = Get();
        auto found = map.find(id);
        if (found != map.end())
            return found->second;
        LogError("Reflected Type (\"%s\") Not Found", std::string(qualifiedName).c_str());
        // The first miss inserts this record, so GetType(0) stops throwing from then on.
        return map[0];
    }

    bool TypeInfo::IsDerivedFrom(std::uint64_t ancestorId) const
    {
        if (id == ancestorId)
            return true;
        for (std::uint64_t parent : parents)
        {
            // A parent id without a record throws TypeNotFound; AddParent registers the parent
            // before storing its id.
            if (Database::GetType(parent).IsDerivedFrom(ancestorId))
                return true;
        }
        return false;
    }
}
