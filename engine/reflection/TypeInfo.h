#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/reflection/TypeName.h"

namespace ECS
{
    struct Component;
}

namespace Reflection
{
    // What kind of leaf value a type is; a record's bits are only ever added.
    enum TypeKind : std::uint32_t
    {
        Enum = 0x01,
        FloatingPoint = 0x02,
        Bool = 0x04,
        Unsigned = 0x08,
        Integral = 0x10,
        Sequence = 0x20,
        String = 0x40,
        Arithmetic = 0x80,
    };

    // One reflected field. For a pointer field typeId is the pointer type's own id.
    struct Property
    {
        std::string name;
        std::string group;
        std::uint64_t typeId = 0;
        std::uint64_t offset = 0;
        bool isPointer = false;
    };

    struct EnumValue
    {
        std::string name;
        std::int32_t value = 0;
    };

    // The database's record of one type. Operations that do not apply to the type are empty;
    // callers test kind, isPointer or the operation itself before calling.
    struct TypeInfo
    {
        std::string name;
        std::map<std::string, std::any> meta;
        std::uint64_t id = 0;
        std::uint64_t elementType = 0;
        std::uint64_t size = 0;
        std::uint64_t alignment = 0;
        bool isPointer = false;
        std::vector<Property> properties;
        std::vector<std::function<void(void*)>> constructors;
        std::vector<std::uint64_t> parents;
        std::vector<std::uint64_t> children;
        std::uint64_t pointee = 0;
        std::function<void*(void* sequence, std::uint64_t index)> elementAt;
        std::function<void(void* sequence, std::uint64_t count)> resize;
        std::function<bool(ECS::Component* component)> isA;
        std::function<std::uint8_t()> componentId;
        std::function<Property()> elementProperty;
        std::function<void(void* sequence)> appendDefault;
        std::function<void(void* sequence, const void* element)> appendCopy;
        std::function<std::uint64_t(const void* sequence)> elementCount;
        std::function<void(void* sequence, std::uint64_t index)> erase;
        std::function<void*(ECS::Component* component)> castFromComponent;
        std::function<void*(void* parentObject)> castFromParent;
        std::function<void(void* object)> destroy;
        std::vector<EnumValue> enumValues;
        std::uint32_t kind = 0;
        bool explicitlyRegistered = false;

        // True when this record is the type with the given id or derives from it (depth first over parents).
        bool IsDerivedFrom(std::uint64_t ancestorId) const;

        template <typename T>
        bool IsDerivedFrom() const
        {
            return IsDerivedFrom(Hashing::TypeHash<T>());
        }
    };
}
