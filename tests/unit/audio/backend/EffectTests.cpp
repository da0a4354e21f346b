#include <gtest/gtest.h>

#include "audio/backend/SoundSystem.h"
#include "support/AudioSignals.h"
#include "support/TestSupport.h"

using namespace AudioBackend;
using AudioSignals::Rate;

namespace EffectTestsLocal
{
    class EffectTest : public ::testing::Test
    {
    protected:
        void SetUp() override { system.Init(DefaultChannelCount); }

        // The mix of a tone of the given frequency through one effect (none when value is 0),
        // with the channel's playback rate set to `speed`.
        std::vector<float> Through(float hertz, EffectType type, float value, float speed = 1.0f)
        {
            const auto file = dir.Path() / ("tone" + std::to_string(static_cast<int>(hertz)) + ".wav");
            AudioSignals::WriteTone(file, hertz, 1.0f);
            const SoundHandle sound = system.CreateSound(file.string(), TwoD);
            const ChannelHandle channel = system.PlaySound(sound);
            system.SetPitch(channel, speed);
            if (value != 0.0f)
            {
                const EffectHandle effect = system.CreateEffect(type);
                system.SetEffectParameter(effect, 0, value);
                system.AddEffect(channel, 0, effect);
            }
            auto mix = AudioSignals::Render(system, Rate);
            system.ReleaseSound(sound);
            return mix;
        }

        // Attenuation in decibels of a tone through the filter, measured after it settled.
        float Attenuation(float hertz, EffectType type, float cutoff)
        {
            const float dry = AudioSignals::Rms(Through(hertz, type, 0.0f), 0, Rate / 10, Rate / 3);
            const float wet = AudioSignals::Rms(Through(hertz, type, cutoff), 0, Rate / 10, Rate / 3);
            return AudioSignals::Decibels(wet / dry);
        }

        TestSupport::TempDir dir;
        SoundSystem system;
    };
} // namespace
using namespace EffectTestsLocal;

TEST_F(EffectTest, FiltersCutAtTheirCutoffInHertz)
{
    EXPECT_LE(Attenuation(5000.0f, EffectType::LowPass, 500.0f), -20.0f);
    EXPECT_NEAR(Attenuation(100.0f, EffectType::LowPass, 500.0f), 0.0f, 0.5f);
    EXPECT_NEAR(Attenuation(500.0f, EffectType::LowPass, 500.0f), -3.0f, 0.5f);
    EXPECT_LE(Attenuation(50.0f, EffectType::HighPass, 200.0f), -20.0f);
    EXPECT_NEAR(Attenuation(2000.0f, EffectType::HighPass, 200.0f), 0.0f, 0.5f);
    EXPECT_NEAR(Attenuation(200.0f, EffectType::HighPass, 200.0f), -3.0f, 0.5f);
}

TEST_F(EffectTest, PitchShiftChangesThePitchAndKeepsTheLength)
{
    for (float factor : {0.5f, 0.75f, 1.5f, 2.0f})
    {
        const auto mix = Through(440.0f, EffectType::PitchShift, factor);
        // The taps' cross-fades split a tone into lines |1 - factor| * rate / window apart (up to
        // 21.5 Hz); the strongest lies within 2.5 % of the shifted tone.
        EXPECT_NEAR(AudioSignals::PeakFrequency(mix, 0, Rate / 10, Rate * 9 / 10, 100.0f, 1000.0f), 440.0f * factor,
                    440.0f * factor * 0.025f)
            << factor;
        // The tone fills the whole second (plus the shifter's delay, cut at the second's end).
        EXPECT_GT(AudioSignals::Rms(mix, 0, Rate * 8 / 10, Rate), 0.1f) << factor;
    }
}

TEST_F(EffectTest, DoubleSpeedWithHalfPitchKeepsTheFrequencyAtHalfTheLength)
{
    const auto mix = Through(440.0f, EffectType::PitchShift, 0.5f, 2.0f);
    const int length = AudioSignals::LastAudibleFrame(mix, 0.01f) + 1;
    EXPECT_NEAR(length, Rate / 2, 2048 + 64);
    EXPECT_NEAR(AudioSignals::PeakFrequency(mix, 0, Rate / 20, Rate * 9 / 20, 100.0f, 1000.0f), 440.0f,
                440.0f * 0.025f); // cross-fade lines, see above
}
