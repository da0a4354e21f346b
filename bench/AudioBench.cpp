#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

#include <sndfile.h>

#include "audio/backend/OpenALOutput.h"
#include "audio/backend/SoundSystem.h"

// Mixing cost: 10 s of 32 channels rendered through OpenAL Soft's loopback output on the calling
// thread (its processor time is measured), once with every channel through pitch shift, low-pass and high-pass plus the
// global reverb, once plain. Counters: real-time factors (audio seconds per second of work) and the ratio of the two
// times.
namespace AudioBenchLocal
{
    using namespace AudioBackend;
    namespace fs = std::filesystem;

    constexpr int Rate = 44100;
    constexpr int Channels = 32;
    constexpr double Seconds = 10.0;

    // Two seconds of a tone with some noise (mono, 44.1 kHz) in a file; the caller removes it.
    fs::path WriteSourceFile()
    {
        const fs::path file = fs::temp_directory_path() / "marrowfen-audio-bench.wav";
        SF_INFO info{};
        info.samplerate = Rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        std::vector<float> samples(2 * Rate);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 330.0 * i / Rate)) + noise(random);
        SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
        sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(out);
        return file;
    }

    // The rendering thread's processor time: on a shared machine, waiting for a core is not mixing.
    double ThreadSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
    }

    // Seconds of work to render the whole span.
    double Render(bool effects)
    {
        auto output = OpenALOutput::OpenLoopback(Rate);
        if (!output)
            return -1.0;
        OpenALOutput* loopback = output.get();
        SoundSystem system;
        system.Init(Channels, std::move(output));
        const fs::path file = WriteSourceFile();
        const SoundHandle sound = system.CreateSound(file.string(), LoopNormal | TwoD); // decoded whole
        std::error_code ignored;
        fs::remove(file, ignored);
        if (!sound)
            return -1.0;
        for (int i = 0; i < Channels; ++i)
        {
            const ChannelHandle channel = system.PlaySound(sound);
            system.SetVolume(channel, 1.0f / Channels);
            system.SetPan(channel, -1.0f + 2.0f * i / (Channels - 1));
            system.SetPitch(channel, 0.9f + 0.01f * i);
            if (!effects)
                continue;
            const EffectHandle pitch = system.CreateEffect(EffectType::PitchShift);
            const EffectHandle low = system.CreateEffect(EffectType::LowPass);
            const EffectHandle high = system.CreateEffect(EffectType::HighPass);
            system.SetEffectParameter(pitch, 0, 1.25f);
            system.SetEffectParameter(low, 0, 3000.0f);
            system.SetEffectParameter(high, 0, 150.0f);
            system.AddEffect(channel, 0, pitch);
            system.AddEffect(channel, 1, low);
            system.AddEffect(channel, 2, high);
        }
        system.SetReverbProperties(effects ? ReverbProperties{3900, 20, 29, 5000, 70, 100, 100, 250, 0, 5650, 80, -9.8f}
                                           : ReverbProperties{});
        system.Update();

        constexpr int Block = 4096;
        std::vector<float> stereo(2 * Block);
        const int total = static_cast<int>(Seconds * Rate);
        const double start = ThreadSeconds();
        for (int done = 0; done < total; done += Block)
        {
            loopback->RenderLoopback(stereo.data(), std::min(Block, total - done));
            benchmark::DoNotOptimize(stereo.data());
        }
        return ThreadSeconds() - start;
    }

    void BM_AudioMixing32Channels(benchmark::State& state)
    {
        double full = 0.0, plain = 0.0;
        for (auto _ : state)
        {
            const double f = Render(true);
            const double p = Render(false);
            if (f < 0.0 || p < 0.0)
            {
                state.SkipWithError("no OpenAL loopback output or no sound");
                return;
            }
            full += f;
            plain += p;
            state.SetIterationTime(f);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["full_realtime_x"] = Seconds * n / full;
        state.counters["plain_realtime_x"] = Seconds * n / plain;
        state.counters["full_over_plain"] = full / plain;
    }
    BENCHMARK(BM_AudioMixing32Channels)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
