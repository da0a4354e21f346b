#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/reflection/TypeName.h"

// Scene and archetype files in their stored form, for fixtures.
namespace SceneJson
{
    using json = nlohmann::json;

    // The reflected name of a type registered only implicitly (its qualified name).
    template <typename T>
    std::string NameOf()
    {
        return std::string(Reflection::Hashing::WrappedTypeName<T>());
    }

    // The {"Type", "Data"} envelope.
    json Env(const std::string& type, json data);
    json Transform(float x, float y, std::uint64_t parent = 0xFFFFFFFF00000000ull);
    json Tag(const std::string& text);
    json Archetype(const std::string& name, const std::vector<json>& components, const std::string& base = "");
    json Scene(const std::vector<json>& archetypes);
}
