/*
 * Checks how a reverb preset travels from its EFX numbers through the twelve ReverbProperties
 * values to an EaxReverb, and how presets are found by name. The first test chains both
 * conversions, the second gives the later one input that no preset holds, and the third compares
 * looked-up entries with literal numbers and with a converted EFX preset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/ReverbPresets.h"
#include "audio/backend/EfxConversion.h"

using namespace AudioBackend;

TEST(EfxConversion, APresetRoundTripsThroughTheTwelveValues)
{
    for (const EFXEAXREVERBPROPERTIES& efx :
         {EFXEAXREVERBPROPERTIES(EFX_REVERB_PRESET_GENERIC), EFXEAXREVERBPROPERTIES(EFX_REVERB_PRESET_CAVE),
          EFXEAXREVERBPROPERTIES(EFX_REVERB_PRESET_BATHROOM)})
    {
        const EaxReverb back = ToEaxReverb(FromEfxPreset(efx));
        EXPECT_TRUE(back.on);
        EXPECT_NEAR(back.decayTime, efx.flDecayTime, 1e-4f);
        // Delays are small fractions of a second, so they get a tighter tolerance than the ratios.
        EXPECT_NEAR(back.reflectionsDelay, efx.flReflectionsDelay, 1e-5f);
        EXPECT_NEAR(back.lateReverbDelay, efx.flLateReverbDelay, 1e-5f);
        EXPECT_NEAR(back.decayHFRatio, efx.flDecayHFRatio, 1e-4f);
        EXPECT_NEAR(back.diffusion, efx.flDiffusion, 1e-4f);
        EXPECT_NEAR(back.density, efx.flDensity, 1e-4f);
        EXPECT_NEAR(back.gainHF, efx.flGainHF, 1e-3f);
        EXPECT_NEAR(back.gainLF, efx.flGainLF, 1e-3f);
        // Gains come back in other proportions with the same late level and early/late balance.
        EXPECT_NEAR(back.gain * back.lateReverbGain, efx.flGain * efx.flLateReverbGain, 1e-3f);
        // A factor moved between the gains cancels out: gain 0.5 with late gain 1.2 sounds like
        // 1.0 with 0.6.
        EXPECT_NEAR(back.reflectionsGain / back.lateReverbGain, efx.flReflectionsGain / efx.flLateReverbGain, 1e-3f);
    }
}

TEST(EfxConversion, NoDecayMeansNoReverbAndWildValuesStayInRange)
{
    // Empty braces zero all twelve values, the decay time included.
    EXPECT_FALSE(ToEaxReverb(ReverbProperties{}).on);
    ReverbProperties wild{};
    wild.fill(1e9f);
    // NaN compares false with every limit, so a plain clamp would let it through to the gain.
    wild[WetLevel] = NAN;
    const EaxReverb r = ToEaxReverb(wild);
    EXPECT_TRUE(r.on);
    // Exact equality holds because an oversized value must land on the limit itself.
    EXPECT_EQ(r.decayTime, 20.0f);
    EXPECT_EQ(r.reflectionsDelay, 0.3f);
    EXPECT_EQ(r.density, 1.0f);
    EXPECT_EQ(r.gainLF, 1.0f);
    EXPECT_TRUE(std::isfinite(r.gain));
    EXPECT_LE(r.gain, 1.0f);
}

TEST(ReverbPresets, TheGamesNamesAreAllThereAndTheConcertHallHoldsItsNumbers)
{
    for (const char* name :
         {"off",           "generic",     "paddedcell", "room",  "bathroom",  "livingroom",       "stoneroom",
          "auditorium",    "concerthall", "cave",       "arena", "hangar",    "carpettedhallway", "hallway",
          "stonecorridor", "alley",       "forest",     "city",  "mountains", "quarry",           "plain",
          "parkinglot",    "sewerpipe",   "underwater"})
        EXPECT_TRUE(ReverbPresets::Find(name).has_value()) << name;
    EXPECT_FALSE(ReverbPresets::Find("Concert Hall").has_value()); // callers normalise
    EXPECT_FALSE(ReverbPresets::Find("studio").has_value());
    const ReverbProperties hall = {3900, 20, 29, 5000, 70, 100, 100, 250, 0, 5650, 80, -9.8f};
    EXPECT_EQ(*ReverbPresets::Find("concerthall"), hall);
    // Both sides come from the same conversion, so no tolerance is needed.
    EXPECT_EQ(*ReverbPresets::Find("cave"), FromEfxPreset(EFX_REVERB_PRESET_CAVE));
    EXPECT_LE((*ReverbPresets::Find("off"))[WetLevel], -80.0f);
}
