/*
 * Filters the asset database down to the paths of one reflected type, compared by type id and not
 * by name, and sorts such lists by path.
 */
#include "debug/AssetLists.h"

#include <algorithm>

#include "assets/AssetDatabase.h"
#include "engine/reflection/Database.h"

namespace AssetLists
{
    bool IsOfType(const std::string& key, std::uint64_t typeId)
    {
        if (key.empty())
            return false;
        const std::string type = AssetDatabase::Get().GetTypeString(key);
        // Raw entries are turned away before the type lookup, sparing them a thrown exception.
        if (type == "Raw" || type == "raw")
            return false;
        try
        {
            return Reflection::Database::GetTypeByName(type).id == typeId;
        }
        catch (const Reflection::TypeNotFound&)
        {
            return false; // a type string that names no registered type
        }
    }

    std::vector<std::string> OfType(std::uint64_t typeId)
    {
        std::vector<std::string> paths;
        for (const std::string& key : AssetDatabase::Get().GetAllPaths())
            if (IsOfType(key, typeId))
                paths.push_back(key);
        return paths;
    }

    // Compares character codes, so capitals come before small letters: "Zoo" precedes "apple" when
    // ascending.
    void SortByPath(std::vector<std::string>& paths, bool ascending)
    {
        if (ascending)
            std::stable_sort(paths.begin(), paths.end());
        else
            std::stable_sort(paths.begin(), paths.end(), std::greater<>());
    }
}
