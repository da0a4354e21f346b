#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/backend/Biquad.h"

using namespace AudioBackend;

// Lanes are filled eight, then four at a time, the rest one by one, and a run length need not be a
// multiple of four. Every lane must give exactly what its pair gives alone, run after run.
TEST(BiquadTest, LanesGiveWhatEachPairGivesAlone)
{
    const int runs[] = {256, 3, 1001, 64};
    for (int lanes : {1, 4, 6, 8, 9, 13, 16})
    {
        std::vector<Biquad> aloneFirst(lanes), aloneSecond(lanes), sideFirst(lanes), sideSecond(lanes);
        for (int l = 0; l < lanes; ++l)
        {
            // Low-pass then high-pass, or the other way round, at cutoffs that differ per lane.
            const bool lowFirst = l % 2 == 0;
            const float low = 400.0f + 700.0f * static_cast<float>(l);
            const float high = 30.0f + 45.0f * static_cast<float>(l);
            for (auto* pair : {&aloneFirst, &sideFirst})
                (*pair)[l].Configure(lowFirst ? Biquad::Kind::LowPass : Biquad::Kind::HighPass, lowFirst ? low : high,
                                     44100.0f);
            for (auto* pair : {&aloneSecond, &sideSecond})
                (*pair)[l].Configure(lowFirst ? Biquad::Kind::HighPass : Biquad::Kind::LowPass, lowFirst ? high : low,
                                     44100.0f);
        }
        std::mt19937 random(static_cast<unsigned>(lanes));
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (int run : runs)
        {
            std::vector<std::vector<float>> expected(lanes), actual(lanes);
            std::vector<Biquad*> first, second;
            std::vector<float*> samples;
            for (int l = 0; l < lanes; ++l)
            {
                for (int i = 0; i < run; ++i)
                    expected[l].push_back(noise(random));
                actual[l] = expected[l];
                Biquad::ProcessPair(aloneFirst[l], aloneSecond[l], expected[l].data(), run);
                first.push_back(&sideFirst[l]);
                second.push_back(&sideSecond[l]);
                samples.push_back(actual[l].data());
            }
            Biquad::ProcessPairLanes(first.data(), second.data(), samples.data(), lanes, run);
            for (int l = 0; l < lanes; ++l)
                for (int i = 0; i < run; ++i)
                    if (expected[l][i] != actual[l][i])
                    {
                        ADD_FAILURE() << lanes << " lanes, lane " << l << ", run of " << run << ": sample " << i
                                      << " is " << actual[l][i] << " instead of " << expected[l][i];
                        break;
                    }
        }
    }
}
