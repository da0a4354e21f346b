#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "audio/backend/PitchShifter.h"

using namespace AudioBackend;

namespace
{
    // Index of the first sample that differs, -1 when the runs are equal.
    int FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return static_cast<int>(i);
        return -1;
    }
} // namespace

// Lanes are filled eight, then four at a time, the rest one by one; runs longer than a lane step
// are split, and a run length need not be a multiple of four. Every lane must give exactly what its
// shifter gives alone, run after run.
TEST(PitchShifterTest, LanesGiveWhatEachShifterGivesAlone)
{
    const float factors[] = {0.5f, 1.25f, 2.0f, 0.75f, 1.999f, 0.9f, 1.5f, 0.6f, 1.1f, 0.51f, 1.75f};
    const int runs[] = {256, 7, 1500, 4096, 3, 300};
    for (int lanes : {1, 3, 4, 5, 8, 11, 19})
    {
        std::vector<std::unique_ptr<PitchShifter>> alone, side;
        std::vector<float> laneFactors;
        for (int l = 0; l < lanes; ++l)
        {
            alone.push_back(std::make_unique<PitchShifter>());
            side.push_back(std::make_unique<PitchShifter>());
            laneFactors.push_back(factors[l % std::size(factors)]);
        }
        std::mt19937 random(static_cast<unsigned>(lanes));
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        int time = 0;
        for (int run : runs)
        {
            std::vector<std::vector<float>> expected(lanes), actual(lanes);
            std::vector<PitchShifter*> shifters;
            std::vector<float*> samples;
            for (int l = 0; l < lanes; ++l)
            {
                for (int i = 0; i < run; ++i)
                    expected[l].push_back(0.5f * std::sin(0.01f * static_cast<float>((time + i) * (l + 1))) +
                                          0.1f * noise(random));
                actual[l] = expected[l];
                alone[l]->Process(expected[l].data(), run, laneFactors[l]);
                shifters.push_back(side[l].get());
                samples.push_back(actual[l].data());
            }
            PitchShifter::ProcessLanes(shifters.data(), samples.data(), laneFactors.data(), lanes, run);
            for (int l = 0; l < lanes; ++l)
                EXPECT_EQ(FirstDifference(expected[l], actual[l]), -1)
                    << lanes << " lanes, lane " << l << ", run of " << run << " from " << time;
            time += run;
        }
    }
}
