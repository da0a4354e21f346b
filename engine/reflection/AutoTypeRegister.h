#pragma once
#include <any>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <type_traits>

#include "engine/reflection/Database.h"

namespace Reflection
{
    // One registration chain: names T explicitly, then adds its parents, metadata, fields and
    // enumeration values in the order the calls are made.
    //     Reflection::AutoTypeRegister<ECS::Tag>("Tag")
    //         .AddParent<ECS::Component>()
    //         .AddProperty("text", &ECS::Tag::text);
    template <typename T>
    class AutoTypeRegister
    {
    public:
        explicit AutoTypeRegister(const std::string& displayName)
            : id(Database::AddType<T>(displayName, true))
        {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            {
                try
                {
                    Constructor<>();
                }
                catch (const std::exception&)
                {
                    // The type stays registered without a constructor.
                }
            }
        }

        template <typename... Args>
        AutoTypeRegister& Constructor()
        {
            static_assert(sizeof...(Args) == 0, "only default constructors are registered");
            Record().constructors.push_back([](void* storage) { new (storage) T(); });
            return *this;
        }

        template <typename Base>
        AutoTypeRegister& AddParent()
        {
            static_assert(std::is_base_of_v<Base, T>);
            const std::uint64_t baseId = RegisterImplicitly<Base>();
            Record().parents.push_back(baseId);
            Database::GetType(baseId).children.push_back(id);
            Record().castFromParent = [](void* object) -> void* {
                auto* base = static_cast<Base*>(object);
                if constexpr (std::is_polymorphic_v<Base>)
                    return dynamic_cast<T*>(base);
                else
                    return static_cast<T*>(base);
            };
            return *this;
        }

        // A field of type M at the given byte offset. forcePointer marks a pointer-sized field
        // declared under an integer type as a pointer.
        template <typename M>
        AutoTypeRegister& AddProperty(const std::string& name, std::int32_t offset,
                                      const std::string& group = "Default", bool forcePointer = false)
        {
            const std::uint64_t typeId = RegisterImplicitly<M>();
            Property property;
            property.name = name;
            property.group = group;
            property.typeId = typeId;
            property.offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset));
            property.isPointer = std::is_pointer_v<M> || forcePointer;
            Record().properties.push_back(std::move(property));
            return *this;
        }

        // The same, with the offset taken from a member pointer of T (or of one of its bases).
        template <typename M, typename C>
        AutoTypeRegister& AddProperty(const std::string& name, M C::*member, const std::string& group = "Default",
                                      bool forcePointer = false)
        {
            static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
            return AddProperty<M>(name, OffsetOf(static_cast<M T::*>(member)), group, forcePointer);
        }

        AutoTypeRegister& AddEnumValue(const std::string& name, std::int32_t value)
        {
            Record().enumValues.push_back(EnumValue{name, value});
            return *this;
        }

        AutoTypeRegister& AddMeta(const std::string& key, std::any value)
        {
            Record().meta[key] = std::move(value);
            return *this;
        }

        std::uint64_t Id() const { return id; }

    private:
        TypeInfo& Record() { return Database::GetType(id); }

        // The member's distance from the start of a T, measured on uninitialised storage.
        template <typename MemberPointer>
        static std::int32_t OffsetOf(MemberPointer member)
        {
            alignas(T) static unsigned char storage[sizeof(T)];
            const T* object = reinterpret_cast<const T*>(storage);
            return static_cast<std::int32_t>(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
        }

        std::uint64_t id;
    };
}
