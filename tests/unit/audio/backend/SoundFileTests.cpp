#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "audio/backend/BackendMessages.h"
#include "audio/backend/SoundFile.h"
#include "support/AudioSignals.h"
#include "support/NotAFile.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace AudioBackend;

namespace SoundFileTestsLocal
{
    constexpr std::int64_t Most = MostDecodedFrames;
    constexpr std::uint64_t AnHour = 3600ull * AudioSignals::Rate;

    // Makes the FLAC file's header say `frames` (0: a length not known, as a file encoded from a pipe
    // says), whatever it holds: the 36 bits of its stream information after the rate, the channels
    // and the sample size.
    void SayFrames(const fs::path& file, std::uint64_t frames)
    {
        std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
        char field[8];
        stream.seekg(18);
        stream.read(field, 8);
        ASSERT_TRUE(stream) << file;
        std::uint64_t value = 0;
        for (const char byte : field)
            value = value << 8 | static_cast<unsigned char>(byte);
        constexpr std::uint64_t Count = (std::uint64_t{1} << 36) - 1;
        value = (value & ~Count) | (frames & Count);
        for (int i = 7; i >= 0; --i, value >>= 8)
            field[i] = static_cast<char>(value & 0xff);
        stream.seekp(18);
        stream.write(field, 8);
        ASSERT_TRUE(stream) << file;
    }

    std::string ReasonTooLong(int rate, const std::string& most, const std::string& header = "")
    {
        std::string reason = "it is longer than a sound decoded whole may be, 8640000 frames (" + most + " at " +
                             std::to_string(rate) + " Hz)";
        if (!header.empty())
            reason += "; its header says " + header;
        return reason + Messages::PlayItAsAStream;
    }
} // namespace
using namespace SoundFileTestsLocal;

// A sound decoded whole holds at most MostDecodedFrames frames, counted as they are decoded: a longer
// one is refused with its length and the most, holding none of its frames, whatever its header
// says. A header may say less than the file holds or more (a length not known reads as the most a
// count can hold): neither refuses a sound within the most nor lets a longer one through. Before, an
// hour of silence in a small Ogg file was decoded whole, 1.3 GB held with no line.
TEST(SoundFileTest, ASoundDecodedWholeHoldsAtMostItsMostFrames)
{
    TestSupport::TempDir dir;
    AudioSignals::WriteSilence(dir.Path() / "most.flac", Most);
    AudioSignals::WriteSilence(dir.Path() / "past.flac", Most + 1);
    AudioSignals::WriteSilence(dir.Path() / "short.flac", 1000);
    AudioSignals::WriteSilence(dir.Path() / "fast.flac", Most + 1, 2, 192000);
    struct Case
    {
        const char* what;
        const char* from;
        std::uint64_t says; // what the header is made to say; unchanged when ~0
        std::int64_t frames;
        std::string reason;
    };
    constexpr std::uint64_t AsWritten = ~std::uint64_t{0};
    const std::vector<Case> cases = {
        {"the most", "most.flac", AsWritten, Most, ""},
        {"one frame past the most", "past.flac", AsWritten, 0,
         ReasonTooLong(44100, "3 min 15 s", "8640001 frames (3 min 15 s)")},
        {"one frame past, at 192 kHz", "fast.flac", AsWritten, 0,
         ReasonTooLong(192000, "45 s", "8640001 frames (45 s)")},
        {"a short sound whose header says an hour", "short.flac", AnHour, 1000, ""},
        {"a short sound of a length not known", "short.flac", 0, 1000, ""},
        {"past the most, its header saying an hour", "past.flac", AnHour, 0,
         ReasonTooLong(44100, "3 min 15 s", "158760000 frames (1 h 0 min 0 s)")},
        {"past the most, of a length not known", "past.flac", 0, 0, ReasonTooLong(44100, "3 min 15 s")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.Path() / "case.flac";
        fs::copy_file(dir.Path() / c.from, file, fs::copy_options::overwrite_existing);
        if (c.says != AsWritten)
            SayFrames(file, c.says);
        std::string error;
        std::optional<DecodedSound> sound;
        {
            // A sound refused holds none of its frames on the way.
            const TestSupport::ReadGuard ceiling({}, (c.frames > 0 ? 64ull : 16ull) << 20);
            sound = DecodeFile(file.string(), error);
        }
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(sound.has_value(), c.frames > 0);
        if (!sound)
            continue;
        EXPECT_EQ(sound->frames, c.frames);
        EXPECT_EQ(sound->samples.size(), static_cast<std::size_t>(c.frames));
    }
}

// A file of many channels is cut to its first two as it is decoded, a piece at a time: it takes no
// more memory than a stereo one. Before, the whole file was held with every channel before it was cut,
// and each piece read was 65536 frames of them: 256 MB for the 1024 channels a WAV may have, however
// short the file.
TEST(SoundFileTest, AFileOfManyChannelsTakesTheMemoryOfTwo)
{
    TestSupport::TempDir dir;
    constexpr int Channels = 1024, Frames = 4096;
    std::vector<float> samples(static_cast<std::size_t>(Channels) * Frames);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % Channels) / Channels;
    const fs::path file = dir.Path() / "many.wav";
    AudioSignals::WriteSamples(file, samples, Channels);
    samples = {};

    std::optional<DecodedSound> sound;
    std::string error;
    {
        const TestSupport::ReadGuard ceiling({}, 64ull << 20);
        sound = DecodeFile(file.string(), error);
    }
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->frames, Frames);
    ASSERT_EQ(sound->samples.size(), 2u * Frames);
    for (int f = 0; f < Frames; f += Frames - 1)
    {
        EXPECT_EQ(sound->samples[2 * f], 0.0f);
        EXPECT_EQ(sound->samples[2 * f + 1], 1.0f / Channels);
    }
}
