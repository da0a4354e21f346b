#pragma once
#include <filesystem>
#include <vector>

namespace AudioBackend
{
    class SoundSystem;
}

// Test tones written with libsndfile, and measurements of rendered stereo sound.
namespace AudioSignals
{
    constexpr int Rate = 44100;

    // A sine tone (WAV unless the path ends in ".ogg"), creating the folders.
    void WriteTone(const std::filesystem::path& path, float hertz, float seconds, int channels = 1,
                   float amplitude = 0.5f, int rate = Rate);

    // Interleaved float samples as they are, in a float WAV file, creating the folders.
    void WriteSamples(const std::filesystem::path& path, const std::vector<float>& samples, int channels = 1,
                      int rate = Rate);

    // Silence of `frames` frames, written a piece at a time: FLAC (16-bit) where the path ends in
    // ".flac", else 16-bit WAV. Creates the folders.
    void WriteSilence(const std::filesystem::path& path, long long frames, int channels = 1, int rate = Rate);

    // Interleaved stereo frames mixed by the back end.
    std::vector<float> Render(AudioBackend::SoundSystem& system, int frames);

    // Over frames [first, last) of one channel (0 left, 1 right); last -1: to the end.
    float Rms(const std::vector<float>& stereo, int channel, int first = 0, int last = -1);
    // From the rising zero crossings of one channel, in hertz; 0 without two crossings.
    float Frequency(const std::vector<float>& stereo, int channel, int first = 0, int last = -1, int rate = Rate);
    // The strongest frequency between the bounds (Hann-windowed spectrum), in hertz: robust
    // where the waveform's phase jumps, as a pitch shifter's output does.
    float PeakFrequency(const std::vector<float>& stereo, int channel, int first, int last, float lowest, float highest,
                        int rate = Rate);
    // The index of the last frame louder than the threshold on either channel, -1 if none.
    int LastAudibleFrame(const std::vector<float>& stereo, float threshold = 1e-4f);
    float Decibels(float ratio);
} // namespace AudioSignals
