/*
 * Fills a TypeInfo with type-erased operations chosen at compile time from T. FillOperations sets
 * the destructor, then handles at most one of pointer, string, vector or math vector, and
 * separately the casts from ECS::Component. FillSequence supplies the container operations that
 * strings and vectors share. Element and pointee types met on the way may be registered too, so
 * filling one record can lead to others. KindOf works out the flag bits on its own and touches no
 * record. The lambdas capture nothing and rely on the caller to pass an object of the record's
 * type.
 */
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/fwd.hpp>

#include "engine/ecs/ComponentInfo.h"
#include "engine/reflection/TypeInfo.h"

// How Database::AddType fills a record for each kind of type.
namespace Reflection
{
    // Declared ahead because the templates below call back into registration for the element and
    // pointee types they find.
    template <typename T>
    std::uint64_t RegisterImplicitly();
    bool IsRegistered(std::uint64_t id);

    namespace Detail
    {
        template <typename T>
        struct IsVector : std::false_type
        {
        };
        // Element exists only in this specialisation, so it may be named only where value is
        // already known to be true. A vector with a custom allocator does not match.
        template <typename E>
        struct IsVector<std::vector<E>> : std::true_type
        {
            using Element = E;
        };

        // void means "not a math vector", and FillOperations tests for exactly that.
        template <typename T>
        struct MathVectorElement
        {
            using Type = void;
        };
        template <glm::length_t L, typename E, glm::qualifier Q>
        struct MathVectorElement<glm::vec<L, E, Q>>
        {
            using Type = E;
        };

        // The sequence operations over any std::vector-like container (the string included).
        template <typename S, typename E>
        void FillSequence(TypeInfo& record)
        {
            static_assert(!std::is_same_v<E, bool>, "vector<bool> has no element addresses");
            record.elementType = RegisterImplicitly<E>();
            // An index at or past the end gives null. The address points into the container's own
            // storage, so a later resize, append or erase can invalidate it.
            record.elementAt = [](void* sequence, std::uint64_t index) -> void* {
                auto& s = *static_cast<S*>(sequence);
                return index < s.size() ? static_cast<void*>(&s[index]) : nullptr;
            };
            // Growing adds value-initialised elements: zero for numbers, null for pointers.
            if constexpr (std::is_default_constructible_v<E>)
                record.resize = [](void* sequence, std::uint64_t count) { static_cast<S*>(sequence)->resize(count); };
            record.elementProperty = [] {
                Property property;
                property.typeId = Hashing::TypeHash<E>();
                property.isPointer = std::is_pointer_v<E>;
                return property;
            };
            // Element types without a default or a copy simply lack those operations.
            if constexpr (std::is_default_constructible_v<E>)
                record.appendDefault = [](void* sequence) { static_cast<S*>(sequence)->push_back(E{}); };
            if constexpr (std::is_copy_constructible_v<E>)
            {
                record.appendCopy = [](void* sequence, const void* element) {
                    static_cast<S*>(sequence)->push_back(*static_cast<const E*>(element));
                };
            }
            record.elementCount = [](const void* sequence) -> std::uint64_t {
                return static_cast<const S*>(sequence)->size();
            };
            record.erase = [](void* sequence, std::uint64_t index) {
                auto& s = *static_cast<S*>(sequence);
                // An index past the end is ignored, as erasing there would be undefined.
                if (index < s.size())
                    s.erase(s.begin() + static_cast<std::ptrdiff_t>(index));
            };
        }
    }

    // The tests are independent, so several bits can be set: bool gives Bool, Unsigned and
    // Arithmetic but not Integral, and float gives FloatingPoint and Arithmetic. A std::string
    // gets String without Sequence, although FillOperations gives it the sequence operations. A
    // plain struct matches nothing and returns 0.
    template <typename T>
    constexpr std::uint32_t KindOf()
    {
        std::uint32_t kind = 0;
        if constexpr (std::is_enum_v<T>)
            kind |= Enum;
        if constexpr (std::is_floating_point_v<T>)
            kind |= FloatingPoint;
        if constexpr (std::is_same_v<T, bool>)
            kind |= Bool;
        // "char" counts as signed whatever the platform's char is.
        if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, char>)
            kind |= Unsigned;
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
            kind |= Integral;
        if constexpr (Detail::IsVector<T>::value)
            kind |= Sequence;
        if constexpr (std::is_same_v<T, std::string>)
            kind |= String;
        if constexpr (std::is_arithmetic_v<T>)
            kind |= Arithmetic;
        return kind;
    }

    template <typename T>
    void FillOperations(TypeInfo& record)
    {
        if constexpr (std::is_enum_v<T>)
        {
            // An enumeration has no operations at all.
            return;
        }
        else
        {
            // Ends the object's lifetime in place and leaves its memory to the caller. For a
            // pointer type this does nothing, so the pointee is not deleted.
            record.destroy = [](void* object) { static_cast<T*>(object)->~T(); };

            if constexpr (std::is_pointer_v<T>)
            {
                using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
                record.isPointer = true;
                if constexpr (std::is_void_v<Pointee>)
                {
                    record.pointee = 0;
                }
                else
                {
                    // The pointee has lost its const, so const int* and int* name the same type,
                    // while int** names int*. The hash is taken first so that a pointee already
                    // registered is not registered again.
                    const std::uint64_t pointee = Hashing::TypeHash<Pointee>();
                    if (!IsRegistered(pointee))
                        RegisterImplicitly<Pointee>();
                    record.pointee = pointee;
                }
            }
            else if constexpr (std::is_same_v<T, std::string>)
            {
                Detail::FillSequence<std::string, char>(record);
            }
            else if constexpr (Detail::IsVector<T>::value)
            {
                Detail::FillSequence<T, typename Detail::IsVector<T>::Element>(record);
            }
            else if constexpr (!std::is_void_v<typename Detail::MathVectorElement<T>::Type>)
            {
                // The element type is named, not registered.
                record.elementType = Hashing::TypeHash<typename Detail::MathVectorElement<T>::Type>();
            }

            // The exact type is tested first because is_base_of also holds for a class and itself;
            // here the pointer needs no dynamic_cast.
            if constexpr (std::is_same_v<T, ECS::Component>)
            {
                record.isA = [](ECS::Component* component) { return component != nullptr; };
                record.castFromComponent = [](ECS::Component* component) -> void* { return component; };
                record.componentId = [] { return static_cast<std::uint8_t>(ECS::ComponentId<T>()); };
            }
            else if constexpr (std::is_base_of_v<ECS::Component, T>)
            {
                record.isA = [](ECS::Component* component) { return dynamic_cast<T*>(component) != nullptr; };
                // Returns the address of the T, which under multiple inheritance can differ from
                // the component's, so the original pointer is no substitute for it.
                record.castFromComponent = [](ECS::Component* component) -> void* {
                    return dynamic_cast<T*>(component);
                };
                record.componentId = [] { return static_cast<std::uint8_t>(ECS::ComponentId<T>()); };
            }
            else if constexpr (std::is_polymorphic_v<T>)
            {
                // T is no component, but a component may also derive from it, and dynamic_cast
                // finds it across the hierarchy. isA and componentId are not set for such types.
                record.castFromComponent = [](ECS::Component* component) -> void* {
                    return dynamic_cast<T*>(component);
                };
            }
        }
    }
}
