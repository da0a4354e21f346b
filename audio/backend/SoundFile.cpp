#include "audio/backend/SoundFile.h"

#include <algorithm>

#include <sndfile.h>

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
        std::vector<float> all;
        // Decode in pieces: a header's frame count is not trusted for the allocation.
        constexpr sf_count_t Piece = 65536;
        std::vector<float> piece(static_cast<std::size_t>(Piece * info.channels));
        for (;;)
        {
            const sf_count_t got = sf_readf_float(file, piece.data(), Piece);
            if (got <= 0)
                break;
            all.insert(all.end(), piece.begin(), piece.begin() + got * info.channels);
        }
        sf_close(file);

        sound.frames = static_cast<std::int64_t>(all.size()) / info.channels;
        if (sound.frames == 0)
        {
            error = "no audio frames";
            return std::nullopt;
        }
        if (info.channels == sound.channels)
        {
            sound.samples = std::move(all);
        }
        else
        {
            sound.samples.resize(static_cast<std::size_t>(sound.frames * sound.channels));
            Narrow(all.data(), info.channels, sound.samples.data(), sound.channels, sound.frames);
        }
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
