#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace AudioBackend
{
    // A whole file decoded to interleaved float frames of one or two channels (more are cut
    // to the first two). A float file's samples beyond full scale are held there, and one that is not
    // a number is silence (FullScale), as in every frame a stream reads.
    struct DecodedSound
    {
        int channels = 0;
        int sampleRate = 0;
        std::int64_t frames = 0;
        std::vector<float> samples;
    };

    // The most frames a sound decoded whole may hold, whatever the file's size and its header say:
    // three minutes at 48 kHz (3 min 15 s at 44.1 kHz), 66 MiB decoded in stereo. Far above what such
    // a sound holds (the shipped ones last up to 2 s); an hour of silence fits in an Ogg file of a few
    // megabytes and would decode to 1.3 GB. A longer file plays as a stream.
    inline constexpr std::int64_t MostDecodedFrames = 3 * 60 * 48000;

    // Decodes a wav, ogg or mp3 file; an empty optional with the reason in `error` when the file
    // is missing, unreadable, empty, not audio or longer than MostDecodedFrames (counted as it is
    // decoded, whatever its header says).
    std::optional<DecodedSound> DecodeFile(const std::string& path, std::string& error);

    // A file decoded piece by piece while it plays.
    class StreamDecoder
    {
    public:
        static std::unique_ptr<StreamDecoder> Open(const std::string& path, std::string& error);
        ~StreamDecoder();
        StreamDecoder(const StreamDecoder&) = delete;
        StreamDecoder& operator=(const StreamDecoder&) = delete;

        int Channels() const { return channels; }
        int SampleRate() const { return sampleRate; }
        // May shrink when the file ends earlier than its header said.
        std::int64_t Frames() const { return frames; }

        // Reads up to `count` frames at `first` into `out` (Channels() floats per frame);
        // returns the frames read.
        std::int64_t Read(std::int64_t first, float* out, std::int64_t count);

    private:
        StreamDecoder() = default;

        SNDFILE* file = nullptr;
        int fileChannels = 0;
        int channels = 0;
        int sampleRate = 0;
        std::int64_t frames = 0;
        std::int64_t position = 0;
        std::vector<float> scratch; // whole frames of a file with more than two channels
    };
} // namespace AudioBackend
