#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/reflection/TypeInfo.h"
#include "engine/reflection/TypeOperations.h"

namespace Reflection
{
    // Raised by the lookups by id and by name when no record matches.
    class TypeNotFound : public std::runtime_error
    {
    public:
        TypeNotFound() : std::runtime_error("Reflected Type Not Found") {}
    };

    // The process-wide reflection database: type id -> record. Filled by the registration
    // chains before the entry runs, only read afterwards.
    class Database
    {
    public:
        using Map = std::unordered_map<std::uint64_t, TypeInfo>;

        static Map& Get();

        // Throw TypeNotFound when nothing matches.
        static TypeInfo& GetType(std::uint64_t id);
        static TypeInfo& GetTypeByName(std::string_view name);

        // Never fails: an unregistered T logs "Reflected Type ("%s") Not Found" and yields the
        // empty record kept under id 0.
        template <typename T>
        static TypeInfo& GetType()
        {
            return GetTypeOrEmpty(Hashing::TypeHash<T>(), Hashing::WrappedTypeName<T>());
        }

        // Registers T under the name; reserved to the registration chains (AutoTypeRegister).
        template <typename T>
        static std::uint64_t AddType(const std::string& name, bool isExplicit)
        {
            const std::uint64_t id = Hashing::TypeHash<T>();
            auto& map = Get();
            auto found = map.find(id);
            if (found != map.end() && found->second.explicitlyRegistered)
                return id;

            TypeInfo record = found != map.end() ? found->second : TypeInfo{};
            record.name = name;
            record.id = id;
            record.size = sizeof(T);
            record.alignment = alignof(T);
            record.explicitlyRegistered = isExplicit;
            record.isPointer = false;
            record.kind |= KindOf<T>();
            FillOperations<T>(record);

            // Filling may have registered other types and rehashed the map: look again.
            Get()[id] = std::move(record);
            return id;
        }

    private:
        static TypeInfo& GetTypeOrEmpty(std::uint64_t id, std::string_view qualifiedName);
    };

    // Registers T implicitly under its qualified name (a field's type, a parent, an element, a pointee).
    template <typename T>
    std::uint64_t RegisterImplicitly()
    {
        return Database::AddType<T>(std::string(Hashing::WrappedTypeName<T>()), false);
    }
}
