#pragma once
#include <optional>
#include <string_view>

#include "audio/backend/SoundTypes.h"

namespace ReverbPresets
{
    // The twelve values of a standard preset by its name in lower case without spaces
    // ("concerthall", "stoneroom", ...); empty for any other name.
    std::optional<AudioBackend::ReverbProperties> Find(std::string_view name);
} // namespace ReverbPresets
