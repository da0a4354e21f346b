/*
 * Builds scene and archetype documents in memory as nested envelopes, which a fixture can dump
 * straight to a file. The component builders feed Archetype, whose results feed Scene, and a test
 * may still edit a returned value before dumping it.
 */
#include "SceneJson.h"

#include "assets/ScenePreset.h"
#include "engine/reflection/Database.h"

namespace SceneJson
{
    namespace
    {
        json Embedded(const std::string& type, json data)
        {
            return json{{"Type", type}, {"Embedded", true}, {"Instance", false}, {"Data", std::move(data)}};
        }
    }

    json Env(const std::string& type, json data) { return json{{"Type", type}, {"Data", std::move(data)}}; }

    json Transform(float x, float y, std::uint64_t parent)
    {
        // Only x and y are written for the position, and no rotation or scale, so a test that
        // needs those adds them to the result.
        return Embedded("Transform", {{"position", Env("vec3", {{"x", Env("float", x)}, {"y", Env("float", y)}})},
                                      {"parent", Env("EntityID", {{"Id", Env("unsigned __int64", parent)}})}});
    }

    json Tag(const std::string& text) { return Embedded("Tag", {{"text", Env(NameOf<std::string>(), text)}}); }

    json Archetype(const std::string& name, const std::vector<json>& components, const std::string& base)
    {
        return Env("Archetype",
                   {{"name", Env(NameOf<std::string>(), name)},
                    {"components", Env(NameOf<std::vector<ECS::Component*>>(), components)},
                    {"BaseArchetype",
                     json{{"Type", "Archetype"}, {"Embedded", false}, {"Instance", false}, {"Data", base}}}});
    }

    json Scene(const std::vector<json>& archetypes)
    {
        // Folders is present with null as its Data, so the document carries the key without a
        // list.
        return Env("ScenePreset", {{"entities", Env(NameOf<std::vector<ECS::Archetype>>(), archetypes)},
                                   {"Folders", Env(NameOf<std::vector<ECS::ScenePreset::Folder>>(), nullptr)}});
    }
}
