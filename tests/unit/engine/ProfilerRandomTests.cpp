/*
 * Tests timing records against a hand-driven clock, and random draws by their bounds and by how
 * far they advance the generator. The profiler's state is global, so the fixture resets it around
 * each test. The generator tests copy the engine, advance the copy by the expected number of draws
 * and compare whole states, which would also expose a reseed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/Profiler.h"
#include "engine/Random.h"
#include "engine/math/MathTypes.h"

class ProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Profiler::ResetProfiler();
        // The clock reads the fixture's member at each call, so TearDown has to replace it before
        // the fixture is destroyed.
        Profiler::SetProfileTimer([this] { return now; });
    }
    void TearDown() override
    {
        Profiler::ResetProfiler();
        Profiler::SetProfileTimer(nullptr);
    }
    double now = 0.0;
};

TEST_F(ProfilerTest, NestedSamplesCloseNewestFirst)
{
    Profiler::ProfileBegin("outer");
    now = 1.0;
    Profiler::ProfileBegin("inner");
    now = 1.5;
    Profiler::ProfileEnd();
    now = 3.0;
    Profiler::ProfileEnd();
    Profiler::ProfileEnd(); // nothing open: ignored

    // Records appear in closing order: inner lasts 1.5 - 1.0 = 0.5, outer 3.0 - 0.0 = 3.0.
    const auto& records = Profiler::GetProfileRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "inner");
    EXPECT_EQ(records[0].samples, std::vector<double>{0.5});
    EXPECT_EQ(records[1].name, "outer");
    EXPECT_EQ(records[1].samples, std::vector<double>{3.0});
}

TEST_F(ProfilerTest, RecordIsReducedPastTheSampleLimit)
{
    // The 2501st sample triggers the reduction to minimum, maximum and mean; one reduced earlier
    // would have had further samples appended.
    for (int i = 0; i < 2501; ++i)
    {
        Profiler::ProfileBegin("s");
        now += (i == 100) ? 9.0 : (i == 200 ? 0.5 : 1.0);
        Profiler::ProfileEnd();
    }
    const auto& samples = Profiler::GetProfileRecords()[0].samples;
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0], 0.5);
    EXPECT_EQ(samples[1], 9.0);
    EXPECT_NEAR(samples[2], (2499.0 + 9.0 + 0.5) / 2501.0, 1e-9);

    // Later samples are appended after the three reduced values, giving four.
    Profiler::ProfileBegin("s");
    now += 1.0;
    Profiler::ProfileEnd();
    EXPECT_EQ(Profiler::GetProfileRecords()[0].samples.size(), 4u);
}

TEST(Random, DrawsStayWithinTheirBounds)
{
    for (int i = 0; i < 200; ++i)
    {
        const float swapped = Random::RangeFloat(5.0f, 2.0f);
        EXPECT_GE(swapped, 2.0f);
        EXPECT_LE(swapped, 5.0f);
        // The second argument is the full width around the average: 10 ± 4 / 2 gives 8 to 12.
        const float avg = Random::RangeAvgFloat(10.0f, 4.0f);
        EXPECT_GE(avg, 8.0f);
        EXPECT_LE(avg, 12.0f);
    }
    EXPECT_EQ(Random::RangeFloat(3.0f, 3.0f), 3.0f);
}

TEST(Random, DrawsComeFromTheThreadsOwnGeneratorWithoutReseeding)
{
    Random::Engine expected = Random::Generator();
    Random::RangeFloat(0.0f, 1.0f);
    expected.discard(1);
    EXPECT_TRUE(expected == Random::Generator()) << "one 32-bit draw per float";
    const double d = MFMath::RandomRange(4.0, -2.0);
    expected.discard(2);
    EXPECT_TRUE(expected == Random::Generator()) << "two 32-bit draws per double";
    EXPECT_GE(d, -2.0);
    EXPECT_LE(d, 4.0);

    const Random::Engine* mine = &Random::Generator();
    const Random::Engine* other = nullptr;
    // Only the address is compared, since the engine may end with its thread.
    std::thread([&] { other = &Random::Generator(); }).join();
    EXPECT_NE(mine, other);

    // The standard generator's sequence.
    Random::Engine engine(5489u);
    // Skipping 9999 draws makes the next one the 10000th, the value the C++ standard fixes for
    // mt19937 with its default seed.
    engine.discard(9999);
    EXPECT_EQ(engine(), 4123659995u);
}
