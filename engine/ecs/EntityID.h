#pragma once
#include <compare>
#include <cstdint>
#include <functional>

#include "engine/reflection/TypeName.h"

// An entity: its slot index in the high 32 bits, the slot's version in the low 32 bits.
// Only meaningful within the world that issued it.
struct EntityID
{
    static constexpr std::uint64_t InvalidValue = 0xFFFFFFFF00000000ull;
    static constexpr std::uint32_t InvalidIndex = 0xFFFFFFFFu;

    constexpr EntityID() = default;
    constexpr explicit EntityID(std::uint64_t value) : Id(value) {}
    static constexpr EntityID Make(std::uint32_t index, std::uint32_t version)
    {
        return EntityID((static_cast<std::uint64_t>(index) << 32) | version);
    }
    static constexpr EntityID Invalid() { return EntityID(); }

    constexpr std::uint32_t Index() const { return static_cast<std::uint32_t>(Id >> 32); }
    constexpr std::uint32_t Version() const { return static_cast<std::uint32_t>(Id); }
    constexpr bool IsValid() const { return Id != InvalidValue; }

    constexpr auto operator<=>(const EntityID&) const = default;

    std::uint64_t Id = InvalidValue;
};

template <>
struct std::hash<EntityID>
{
    std::size_t operator()(const EntityID& id) const noexcept { return std::hash<std::uint64_t>()(id.Id); }
};

REFLECT_TYPE_NAME(struct, EntityID)
