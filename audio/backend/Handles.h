#pragma once
#include <cstdint>

namespace AudioBackend
{
    // A slot index plus the slot's generation. Generation 0 never names a live object, so a
    // zero-initialised handle is "none"; a freed or reused slot bumps its generation, so old
    // handles answer "gone" instead of steering whatever took the slot.
    template <typename Tag> struct Handle
    {
        std::uint32_t index = 0;
        std::uint32_t generation = 0;

        explicit operator bool() const { return generation != 0; }
        bool operator==(const Handle&) const = default;
    };

    using SoundHandle = Handle<struct SoundTag>;
    using ChannelHandle = Handle<struct ChannelTag>;
    using EffectHandle = Handle<struct EffectTag>;
} // namespace AudioBackend
