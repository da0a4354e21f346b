#pragma once
#include <chrono>

#include <benchmark/benchmark.h>

namespace Bench
{
    using Clock = std::chrono::steady_clock;

    // Runs `flat` (the same work over plain arrays) as many times as the engine's way ran, and
    // reports both per item and their ratio (engine / flat).
    template <typename Flat>
    void ReportAgainstFlat(benchmark::State& state, Clock::duration engine, double itemsPerIteration, Flat&& flat)
    {
        const auto iterations = state.iterations();
        const auto start = Clock::now();
        for (benchmark::IterationCount i = 0; i < iterations; ++i)
            flat();
        const auto flatTime = Clock::now() - start;
        const double engineNs = std::chrono::duration<double, std::nano>(engine).count();
        const double flatNs = std::chrono::duration<double, std::nano>(flatTime).count();
        const double items = static_cast<double>(iterations) * itemsPerIteration;
        state.counters["ns_per_item"] = engineNs / items;
        state.counters["flat_ns_per_item"] = flatNs / items;
        state.counters["ratio"] = flatNs > 0.0 ? engineNs / flatNs : 0.0;
    }
}
