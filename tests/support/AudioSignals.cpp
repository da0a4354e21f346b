/*
 * Writes test sound files with libsndfile and measures sound the back end has mixed. Write takes
 * interleaved floats for WriteTone and WriteSamples, while WriteSilence opens its own file so that
 * a long one never sits in memory whole. Render returns interleaved stereo, left at 2f and right
 * at 2f + 1 for frame f, which is the layout the measuring functions index. Those that take a
 * frame range pass its end through End first.
 */
#include "support/AudioSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <sndfile.h>

#include "audio/backend/SoundSystem.h"

namespace AudioSignals
{
    namespace
    {
        void Write(const std::filesystem::path& path, const std::vector<float>& samples, int channels, int rate,
                   int format)
        {
            std::filesystem::create_directories(path.parent_path());
            SF_INFO info{};
            info.samplerate = rate;
            info.channels = channels;
            info.format = format;
            SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
            // With no handle to ask, sf_strerror(nullptr) gives the error of the failed open.
            if (file == nullptr)
                throw std::runtime_error(sf_strerror(nullptr));
            // The call counts frames, not samples: 88200 floats in two channels are 44100 frames.
            sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
            sf_close(file);
        }
    } // namespace

    void WriteTone(const std::filesystem::path& path, float hertz, float seconds, int channels, float amplitude,
                   int rate)
    {
        // The fraction is cut off: 0.5 seconds at 44100 make 22050 frames.
        const auto frames = static_cast<std::size_t>(seconds * static_cast<float>(rate));
        std::vector<float> samples(frames * static_cast<std::size_t>(channels));
        for (std::size_t f = 0; f < frames; ++f)
        {
            // The phase comes from the frame index in double precision, so no rounding error
            // builds up over a long tone.
            const float value =
                amplitude *
                static_cast<float>(std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(f) / rate));
            for (int c = 0; c < channels; ++c)
                samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
        }
        // The comparison is case-sensitive, so ".OGG" would give a WAV file.
        Write(path, samples, channels, rate,
              path.extension() == ".ogg" ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    }

    void WriteSamples(const std::filesystem::path& path, const std::vector<float>& samples, int channels, int rate)
    {
        Write(path, samples, channels, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }

    void WriteSilence(const std::filesystem::path& path, long long frames, int channels, int rate)
    {
        std::filesystem::create_directories(path.parent_path());
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format =
            path.extension() == ".flac" ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr)
            throw std::runtime_error(sf_strerror(nullptr));
        constexpr long long Piece = 65536;
        // One block of zeros serves for the whole file, so memory use doesn't grow with the
        // length.
        const std::vector<float> piece(static_cast<std::size_t>(Piece * channels), 0.0f);
        // The last piece is cut to what remains: 100000 frames go out as 65536 and then 34464.
        for (long long written = 0; written < frames; written += Piece)
            sf_writef_float(file, piece.data(), std::min(Piece, frames - written));
        sf_close(file);
    }

    std::vector<float> Render(AudioBackend::SoundSystem& system, int frames)
    {
        std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
        system.Render(stereo.data(), frames);
        return stereo;
    }

    namespace
    {
        // Turns a negative end, or one past the buffer, into the frame count. With 200 floats (100
        // frames), -1 and 150 both become 100, and 40 stays 40.
        int End(const std::vector<float>& stereo, int last)
        {
            const int frames = static_cast<int>(stereo.size() / 2);
            return last < 0 || last > frames ? frames : last;
        }
    } // namespace

    float Rms(const std::vector<float>& stereo, int channel, int first, int last)
    {
        last = End(stereo, last);
        double sum = 0.0;
        for (int f = first; f < last; ++f)
        {
            const double x = stereo[static_cast<std::size_t>(2 * f + channel)];
            sum += x * x;
        }
        // An empty range gives 0 instead of dividing by zero. A sine of amplitude 0.5 over whole
        // periods gives about 0.354.
        return last > first ? static_cast<float>(std::sqrt(sum / (last - first))) : 0.0f;
    }

    float Frequency(const std::vector<float>& stereo, int channel, int first, int last, int rate)
    {
        last = End(stereo, last);
        double firstCrossing = -1.0, lastCrossing = -1.0;
        int crossings = 0;
        for (int f = first + 1; f < last; ++f)
        {
            const float a = stereo[static_cast<std::size_t>(2 * (f - 1) + channel)];
            const float b = stereo[static_cast<std::size_t>(2 * f + channel)];
            // Strict on one side only, so a sample of exactly zero counts as one crossing, not
            // two.
            if (a < 0.0f && b >= 0.0f)
            {
                // Places the crossing between the two samples by linear interpolation: a = -0.25
                // at frame 9 and b = 0.75 at frame 10 give 9.25. The test above keeps b - a
                // positive.
                const double at = (f - 1) + static_cast<double>(-a / (b - a));
                if (crossings == 0)
                    firstCrossing = at;
                lastCrossing = at;
                ++crossings;
            }
        }
        if (crossings < 2)
            return 0.0f;
        // N crossings span N - 1 periods: 11 crossings over 1000 frames at 44100 give 10 * 44100 /
        // 1000 = 441 Hz.
        return static_cast<float>((crossings - 1) * rate / (lastCrossing - firstCrossing));
    }

    float PeakFrequency(const std::vector<float>& stereo, int channel, int first, int last, float lowest, float highest,
                        int rate)
    {
        last = End(stereo, last);
        const int n = last - first;
        // A range that ends before it starts leaves this empty instead of turning a negative count
        // into a huge size.
        std::vector<double> x(static_cast<std::size_t>(std::max(n, 0)));
        // The Hann window fades both ends to zero, so cutting the tone mid-period doesn't smear
        // its energy over distant frequencies.
        for (int i = 0; i < n; ++i)
            x[static_cast<std::size_t>(i)] = stereo[static_cast<std::size_t>(2 * (first + i) + channel)] *
                                             (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1)));
        // Goertzel power at one frequency.
        auto power = [&](double hz)
        {
            // The recurrence needs one cosine per frequency, and hz needn't be a whole number of
            // periods in the range.
            const double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
            double s1 = 0.0, s2 = 0.0;
            for (double v : x)
            {
                const double s = v + k * s1 - s2;
                s2 = s1;
                s1 = s;
            }
            return s1 * s1 + s2 * s2 - k * s1 * s2;
        };
        auto search = [&](double from, double to, double step)
        {
            // Starting below zero lets silence, whose power is 0, still pick a candidate; on a tie
            // the lower frequency stays.
            double best = from, bestPower = -1.0;
            for (double hz = from; hz <= to; hz += step)
                if (const double p = power(hz); p > bestPower)
                {
                    bestPower = p;
                    best = hz;
                }
            return best;
        };
        // Each candidate costs a pass over the samples, so a 2 Hz sweep finds the neighbourhood
        // and a 0.1 Hz sweep refines it. From 400 to 500 Hz that is 51 passes and about 41 more,
        // against about 1000 at the fine step alone.
        const double coarse = search(lowest, highest, 2.0);
        return static_cast<float>(search(coarse - 2.0, coarse + 2.0, 0.1));
    }

    int LastAudibleFrame(const std::vector<float>& stereo, float threshold)
    {
        // Scanning from the end makes the first hit the answer; an empty buffer skips the loop and
        // gives -1.
        for (int f = static_cast<int>(stereo.size() / 2) - 1; f >= 0; --f)
            if (std::fabs(stereo[static_cast<std::size_t>(2 * f)]) > threshold ||
                std::fabs(stereo[static_cast<std::size_t>(2 * f + 1)]) > threshold)
                return f;
        return -1;
    }

    float Decibels(float ratio)
    {
        // The factor 20 is for amplitude ratios, not power: 0.5 gives about -6 dB, and 0 gives
        // minus infinity.
        return 20.0f * std::log10(ratio);
    }
} // namespace AudioSignals
