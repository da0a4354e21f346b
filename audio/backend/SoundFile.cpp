#include "audio/backend/SoundFile.h"

#include <algorithm>
#include <cstdio>

#include <sndfile.h>

#include "audio/backend/BackendMessages.h"
#include "audio/backend/FullScale.h"
#include "engine/platform/FileRead.h"

namespace AudioBackend
{
    namespace
    {
        SNDFILE* OpenFile(const std::string& path, SF_INFO& info, std::string& error)
        {
            info = SF_INFO{};
            // By the rule every file read whole goes by: a FIFO or a device in a sound's place is named,
            // not waited on or decoded for ever.
            std::error_code readError;
            const int handle = Platform::OpenFileToRead(path, Platform::FileKind::Sound, readError);
            if (handle < 0)
            {
                error = Platform::ReasonNotRead(path, readError);
                return nullptr;
            }
            SNDFILE* file = sf_open_fd(handle, SFM_READ, &info, SF_TRUE);
            if (file == nullptr)
            {
                error = sf_strerror(nullptr);
                return nullptr;
            }
            if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0)
            {
                error = "no audio frames";
                sf_close(file);
                return nullptr;
            }
            return file;
        }

        // Keeps the first two channels of each frame.
        void Narrow(const float* in, int inChannels, float* out, int outChannels, std::int64_t frames)
        {
            for (std::int64_t f = 0; f < frames; ++f)
                for (int c = 0; c < outChannels; ++c)
                    out[f * outChannels + c] = in[f * inChannels + c];
        }

        // "12.5 s", "3 min 15 s", "1 h 0 min 0 s".
        std::string Duration(std::int64_t frames, int sampleRate)
        {
            const double seconds = static_cast<double>(frames) / sampleRate;
            const auto whole = static_cast<long long>(seconds);
            char text[64];
            if (seconds < 60.0)
                std::snprintf(text, sizeof text, "%.3g s", seconds);
            else if (seconds < 3600.0)
                std::snprintf(text, sizeof text, "%lld min %lld s", whole / 60, whole % 60);
            else
                std::snprintf(text, sizeof text, "%lld h %lld min %lld s", whole / 3600, whole / 60 % 60, whole % 60);
            return text;
        }

        std::string TooLong(const SF_INFO& info)
        {
            char text[512];
            std::snprintf(text, sizeof text, Messages::LongerThanASound, static_cast<long long>(MostDecodedFrames),
                          Duration(MostDecodedFrames, info.samplerate).c_str(), info.samplerate);
            std::string reason = text;
            // An unknown length reads as the most a count can hold: that is no length to name.
            if (info.frames > MostDecodedFrames && info.frames < SF_COUNT_MAX)
            {
                std::snprintf(text, sizeof text, Messages::ItsHeaderSays, static_cast<long long>(info.frames),
                              Duration(info.frames, info.samplerate).c_str());
                reason += text;
            }
            return reason + Messages::PlayItAsAStream;
        }

        // Reads on to the end of the file, but never more than one frame past MostDecodedFrames in
        // all: the count read, and the frames cut to `channels` appended to `out` where it is given
        // (never more than MostDecodedFrames of them). Pieces hold a set number of samples, so a file
        // of many channels takes no more memory than one of two.
        std::int64_t ReadUpToTheMost(SNDFILE* file, int fileChannels, int channels, std::vector<float>* out)
        {
            constexpr sf_count_t PieceSamples = sf_count_t{1} << 17;
            const sf_count_t pieceFrames = std::max<sf_count_t>(1, PieceSamples / fileChannels);
            std::vector<float> piece(static_cast<std::size_t>(pieceFrames * fileChannels));
            std::int64_t read = 0;
            while (read <= MostDecodedFrames)
            {
                const sf_count_t got =
                    sf_readf_float(file, piece.data(), std::min(pieceFrames, MostDecodedFrames + 1 - read));
                if (got <= 0)
                    break;
                read += got;
                if (out == nullptr || read > MostDecodedFrames)
                    continue;
                const std::size_t end = out->size();
                out->resize(end + static_cast<std::size_t>(got * channels));
                Narrow(piece.data(), fileChannels, out->data() + end, channels, got);
            }
            return read;
        }
    } // namespace

    std::optional<DecodedSound> DecodeFile(const std::string& path, std::string& error)
    {
        SF_INFO info;
        SNDFILE* file = OpenFile(path, info, error);
        if (file == nullptr)
            return std::nullopt;

        DecodedSound sound;
        sound.channels = std::min(info.channels, 2);
        sound.sampleRate = info.samplerate;
        // What is decoded is bounded, not the header's word: a header may say less than the file
        // holds, or more (an unknown length reads as the most a count can hold, and a short sound may
        // carry it). A header beyond the most is counted out first, keeping nothing, so that a long
        // file is refused without its frames ever being held; one that holds no more is decoded from
        // its start again.
        std::int64_t frames = info.frames;
        if (info.frames > MostDecodedFrames)
        {
            frames = ReadUpToTheMost(file, info.channels, sound.channels, nullptr);
            if (frames <= MostDecodedFrames && sf_seek(file, 0, SEEK_SET) != 0)
            {
                error = "it cannot be read again from its start";
                sf_close(file);
                return std::nullopt;
            }
        }
        if (frames <= MostDecodedFrames)
        {
            sound.samples.reserve(static_cast<std::size_t>(frames * sound.channels));
            frames = ReadUpToTheMost(file, info.channels, sound.channels, &sound.samples);
        }
        sf_close(file);

        if (frames > MostDecodedFrames)
        {
            error = TooLong(info);
            return std::nullopt;
        }
        sound.frames = frames;
        if (sound.frames == 0)
        {
            error = "no audio frames";
            return std::nullopt;
        }
        // A header that said more than the file held is not kept as room.
        sound.samples.shrink_to_fit();
        HoldToFullScale(sound.samples.data(), sound.samples.size());
        return sound;
    }

    std::unique_ptr<StreamDecoder> StreamDecoder::Open(const std::string& path, std::string& error)
    {
        SF_INFO info;
        SNDFILE* file = OpenFile(path, info, error);
        if (file == nullptr)
            return nullptr;
        std::unique_ptr<StreamDecoder> decoder(new StreamDecoder());
        decoder->file = file;
        decoder->fileChannels = info.channels;
        decoder->channels = std::min(info.channels, 2);
        decoder->sampleRate = info.samplerate;
        decoder->frames = info.frames;
        return decoder;
    }

    StreamDecoder::~StreamDecoder()
    {
        if (file != nullptr)
            sf_close(file);
    }

    std::int64_t StreamDecoder::Read(std::int64_t first, float* out, std::int64_t count)
    {
        if (first != position)
        {
            if (sf_seek(file, first, SEEK_SET) < 0)
                return 0;
            position = first;
        }
        sf_count_t got = 0;
        if (fileChannels == channels)
        {
            got = sf_readf_float(file, out, count);
        }
        else
        {
            scratch.resize(static_cast<std::size_t>(count * fileChannels));
            got = sf_readf_float(file, scratch.data(), count);
            if (got > 0)
                Narrow(scratch.data(), fileChannels, out, channels, got);
        }
        if (got < 0)
            got = 0;
        HoldToFullScale(out, static_cast<std::size_t>(got * channels));
        position += got;
        // A file that ends before its header's frame count ends there.
        if (got < count && position < frames)
            frames = position;
        return got;
    }
} // namespace AudioBackend
