#pragma once
#include <cstdint>
#include <string>

#include "engine/reflection/TypeName.h"

namespace EDITOR
{
    // The loaded asset at `path` when the asset database files it under the reflected type `typeId`;
    // null when it is filed as anything else or does not load, so that an editor never takes one
    // kind of asset for another.
    void* FindAssetOfType(const std::string& path, std::uint64_t typeId);

    template <typename T>
    T* FindTypedAsset(const std::string& path)
    {
        return static_cast<T*>(FindAssetOfType(path, Reflection::Hashing::TypeHash<T>()));
    }
}
