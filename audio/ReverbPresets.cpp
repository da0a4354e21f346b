/*
 * Looks up reverb presets by name in a table that is built once, on the first call to Find, and
 * kept until the program ends. Most entries come from the EFX preset macros by way of Convert, so
 * that presets and a zone's own numbers reach the mixer as the same twelve values.
 */
#include "audio/ReverbPresets.h"

#include <array>
#include <utility>

#include <AL/efx-presets.h>

#include "audio/backend/EfxConversion.h"

namespace ReverbPresets
{
    namespace
    {
        // Find compares names exactly, so a key must be in lower case without spaces, and zones
        // have to match its spelling: "carpettedhallway" has a double t.
        struct Entry
        {
            std::string_view name;
            AudioBackend::ReverbProperties values;
        };

        // The EFX macros are braced lists of numbers; this parameter type is what makes a preset
        // struct of them.
        AudioBackend::ReverbProperties Convert(const EFXEAXREVERBPROPERTIES& preset)
        {
            return AudioBackend::FromEfxPreset(preset);
        }

        // The standard environments as OpenAL Soft's preset table defines them, converted to the
        // twelve values; the concert hall keeps the game's own numbers, and "off" is the generic
        // room with its wet signal at -80 dB.
        const std::array<Entry, 24>& Table()
        {
            static const std::array<Entry, 24> table = []
            {
                AudioBackend::ReverbProperties off = Convert(EFX_REVERB_PRESET_GENERIC);
                off[AudioBackend::WetLevel] = -80.0f;
                // The array size must match the number of rows. One row too many does not compile;
                // one too few leaves an entry with an empty name, which Find would return for a
                // zone with no preset text.
                return std::array<Entry, 24>{{
                    {"off", off},
                    {"generic", Convert(EFX_REVERB_PRESET_GENERIC)},
                    {"paddedcell", Convert(EFX_REVERB_PRESET_PADDEDCELL)},
                    {"room", Convert(EFX_REVERB_PRESET_ROOM)},
                    {"bathroom", Convert(EFX_REVERB_PRESET_BATHROOM)},
                    {"livingroom", Convert(EFX_REVERB_PRESET_LIVINGROOM)},
                    {"stoneroom", Convert(EFX_REVERB_PRESET_STONEROOM)},
                    {"auditorium", Convert(EFX_REVERB_PRESET_AUDITORIUM)},
                    {"concerthall", {3900, 20, 29, 5000, 70, 100, 100, 250, 0, 5650, 80, -9.8f}},
                    {"cave", Convert(EFX_REVERB_PRESET_CAVE)},
                    {"arena", Convert(EFX_REVERB_PRESET_ARENA)},
                    {"hangar", Convert(EFX_REVERB_PRESET_HANGAR)},
                    {"carpettedhallway", Convert(EFX_REVERB_PRESET_CARPETEDHALLWAY)},
                    {"hallway", Convert(EFX_REVERB_PRESET_HALLWAY)},
                    {"stonecorridor", Convert(EFX_REVERB_PRESET_STONECORRIDOR)},
                    {"alley", Convert(EFX_REVERB_PRESET_ALLEY)},
                    {"forest", Convert(EFX_REVERB_PRESET_FOREST)},
                    {"city", Convert(EFX_REVERB_PRESET_CITY)},
                    {"mountains", Convert(EFX_REVERB_PRESET_MOUNTAINS)},
                    {"quarry", Convert(EFX_REVERB_PRESET_QUARRY)},
                    {"plain", Convert(EFX_REVERB_PRESET_PLAIN)},
                    {"parkinglot", Convert(EFX_REVERB_PRESET_PARKINGLOT)},
                    {"sewerpipe", Convert(EFX_REVERB_PRESET_SEWERPIPE)},
                    {"underwater", Convert(EFX_REVERB_PRESET_UNDERWATER)},
                }};
            }();
            return table;
        }
    } // namespace

    // Returns a copy, so callers may change the values without touching the shared table. An empty
    // result is what sends GetReverbProperties to the zone's own numbers.
    std::optional<AudioBackend::ReverbProperties> Find(std::string_view name)
    {
        for (const Entry& entry : Table())
            if (entry.name == name)
                return entry.values;
        return std::nullopt;
    }
} // namespace ReverbPresets
