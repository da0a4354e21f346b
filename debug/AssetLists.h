#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The asset lists of the scene and script tabs, built once from the asset database.
namespace AssetLists
{
    // A key names an asset of the reflected type: not empty, not of database type "Raw"/"raw", and
    // its database type names that registered type.
    bool IsOfType(const std::string& key, std::uint64_t typeId);
    // Every database key, in database order, that names an asset of the type.
    std::vector<std::string> OfType(std::uint64_t typeId);
    // In place by path: A to Z when ascending, Z to A otherwise.
    void SortByPath(std::vector<std::string>& paths, bool ascending);
}
