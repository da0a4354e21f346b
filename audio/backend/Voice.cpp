/*
 * Adds playing voices to a stereo mix in blocks of at most 256 frames. For each block,
 * RenderVoices has Resample fetch source frames through SoundData::Frames and interpolate them
 * into planar buffers, then runs the effect chains over those buffers in rounds, and MixInto adds
 * the results with gliding gains. Position, loops left and last gains stay in the Voice, and a
 * stream's decoded window in its SoundData, so the next call carries on from there. The mix is
 * added to and not cleared here, so the caller prepares it.
 */
#include "audio/backend/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/backend/Effect.h"

namespace AudioBackend
{
    namespace
    {
        constexpr int Block = 256;
        // Frames per window refill. It must be at least 2, because a refill may keep one old frame
        // and still needs a new one to interpolate towards.
        constexpr std::int64_t StreamChunk = 4096;

        // Fills up to `count` frames of planar samples at the voice's position, stepping `step`
        // source frames per output frame (linear interpolation). Returns the frames made; fewer
        // when the sound ended (`ended` set).
        int Resample(Voice& voice, SoundData& sound, float* const* planar, int count, double step, bool& ended)
        {
            const int ch = sound.channels;
            int made = 0;
            while (made < count)
            {
                if (voice.position >= static_cast<double>(sound.frames))
                {
                    // loopCount holds the repeats still to come: 2 plays the sound three times,
                    // going to 1, then 0, then ending. -1 is left as it is and loops forever.
                    if (!voice.loop || voice.loopCount == 0)
                    {
                        ended = true;
                        return made;
                    }
                    if (voice.loopCount > 0)
                        --voice.loopCount;
                    // Keeps the overshoot so the loop stays in time: in a 100-frame sound, 100.5
                    // becomes 0.5. Jumping several lengths at once still uses up one loop.
                    voice.position = std::fmod(voice.position, static_cast<double>(sound.frames));
                }
                const auto first = static_cast<std::int64_t>(voice.position);
                const float* data = nullptr;
                const std::int64_t available = sound.Frames(first, data);
                if (available <= 0)
                {
                    // A stream that ends before its header said: end here.
                    voice.position = static_cast<double>(sound.frames);
                    // Frames has just updated sound.frames, so the next pass takes the end-or-loop
                    // branch above.
                    continue;
                }
                double pos = voice.position;
                if (available >= 2)
                {
                    // Position in 32.32 fixed point from the first frame in memory; floor + 1 must
                    // stay below `available`.
                    constexpr double One = 4294967296.0;
                    constexpr float Fraction = 1.0f / 4294967296.0f;
                    const double base = static_cast<double>(first);
                    std::uint64_t p = static_cast<std::uint64_t>((pos - base) * One);
                    const auto increment = static_cast<std::uint64_t>(step * One);
                    const std::uint64_t end = static_cast<std::uint64_t>(available - 1) << 32;
                    std::uint64_t steps = static_cast<std::uint64_t>(count - made);
                    // Rounds up to the number of steps that start below `end`. With 3 frames in
                    // memory, p at 0.5 and a step of 0.75, `end` is 2.0 and 1.5 / 0.75 gives 2
                    // steps, read at 0.5 and 1.25. An increment of 0 cannot be divided by and
                    // never reaches `end`, so it makes all the remaining frames.
                    if (increment > 0)
                        steps = std::min(steps, (end - p + increment - 1) / increment);
                    const int n = static_cast<int>(steps);
                    if (ch == 1)
                    {
                        float* out = planar[0] + made;
                        for (int j = 0; j < n; ++j)
                        {
                            // The high 32 bits pick the frame and the low 32 the fraction: p at
                            // 1.5 reads halfway between frames 1 and 2.
                            const float* q = data + (p >> 32);
                            const float f = static_cast<float>(static_cast<std::uint32_t>(p)) * Fraction;
                            out[j] = q[0] + f * (q[1] - q[0]);
                            p += increment;
                        }
                    }
                    else
                    {
                        float* left = planar[0] + made;
                        float* right = planar[1] + made;
                        for (int j = 0; j < n; ++j)
                        {
                            const float* q = data + (p >> 32) * 2;
                            const float f = static_cast<float>(static_cast<std::uint32_t>(p)) * Fraction;
                            left[j] = q[0] + f * (q[2] - q[0]);
                            right[j] = q[1] + f * (q[3] - q[1]);
                            p += increment;
                        }
                    }
                    made += n;
                    pos = base + static_cast<double>(p) / One;
                }
                else
                {
                    // The sound's last frame: it leads into the first when looping, else into silence.
                    const bool wraps = voice.loop && voice.loopCount != 0 && !sound.samples.empty();
                    const float f = static_cast<float>(pos - static_cast<double>(first));
                    for (int c = 0; c < ch; ++c)
                    {
                        const float a = data[c];
                        // A stream keeps no samples to wrap to, so its last frame leads into
                        // silence even when it loops.
                        const float b = wraps ? sound.samples[static_cast<std::size_t>(c)] : 0.0f;
                        planar[c][made] = a + f * (b - a);
                    }
                    ++made;
                    pos += step;
                }
                voice.position = pos;
                // This fill matters after the last-frame branch, which makes one frame per pass;
                // the other branch has already made the full count at step 0. Both make at least
                // one frame, so made - 1 is a valid index.
                if (step <= 0.0)
                {
                    // A stopped playback rate holds the current frame.
                    for (int c = 0; c < ch; ++c)
                        std::fill(planar[c] + made, planar[c] + count, planar[c][made - 1]);
                    return count;
                }
            }
            return made;
        }

        void MixInto(Voice& voice, const float* const* planar, int channels, float* stereo, int count)
        {
            // Pan only turns down the opposite side: 0.25 keeps the right at full volume and
            // lowers the left to 0.75 of it.
            const float targetLeft = voice.volume * (voice.pan > 0.0f ? 1.0f - voice.pan : 1.0f);
            const float targetRight = voice.volume * (voice.pan < 0.0f ? 1.0f + voice.pan : 1.0f);
            // A voice's first block starts at its target gains; rising from 0 would blunt the
            // attack.
            if (!voice.glide)
            {
                voice.gainLeft = targetLeft;
                voice.gainRight = targetRight;
                voice.glide = true;
            }
            const float gl = voice.gainLeft, gr = voice.gainRight;
            const float dl = (targetLeft - gl) / static_cast<float>(count);
            const float dr = (targetRight - gr) / static_cast<float>(count);
            const float* left = planar[0];
            const float* right = channels == 2 ? planar[1] : planar[0];
            for (int i = 0; i < count; ++i)
            {
                // Counting from 1 puts the block's last frame on the target gain, where the next
                // block's glide begins.
                const float step = static_cast<float>(i + 1);
                stereo[2 * i] += (gl + dl * step) * left[i];
                stereo[2 * i + 1] += (gr + dr * step) * right[i];
            }
            voice.gainLeft = targetLeft;
            voice.gainRight = targetRight;
        }
    } // namespace

    std::int64_t SoundData::Frames(std::int64_t first, const float*& data)
    {
        if (first < 0 || first >= frames)
            return 0;
        if (!stream)
        {
            data = samples.data() + first * channels;
            return frames - first;
        }
        const std::int64_t end = windowStart + windowFrames;
        const bool inside = first >= windowStart && first < end;
        // A single remaining frame will do only at the sound's end; elsewhere Resample would take
        // it for the last one and fade it towards silence.
        if (inside && (first + 1 < end || end >= frames))
        {
            data = window.data() + (first - windowStart) * channels;
            return end - first;
        }
        window.resize(static_cast<std::size_t>(StreamChunk * channels));
        if (inside)
        {
            // Only the last frame is left: keep it in front and decode on from where the file stands.
            std::memmove(window.data(), window.data() + (first - windowStart) * channels,
                         sizeof(float) * static_cast<std::size_t>(channels));
            // With frames 0 to 4095 in the window and `first` at 4095, that frame moves to the
            // front and up to 4095 more are read from 4096 on.
            const std::int64_t got = stream->Read(end, window.data() + channels, StreamChunk - 1);
            windowFrames = 1 + got;
        }
        else
        {
            // Taken on the first read, after looping back, or when a fast rate jumps past the
            // window.
            windowFrames = stream->Read(first, window.data(), StreamChunk);
        }
        windowStart = first;
        frames = stream->Frames();
        if (windowFrames <= 0)
            return 0;
        data = window.data();
        return windowFrames;
    }

    void RenderVoices(VoiceJob* jobs, int count, float* stereo, int frames, int outputRate)
    {
        static_assert(VoiceGroup <= EffectBatch::Capacity);
        // Jobs past VoiceGroup are not rendered and their `ended` is not reset, so larger sets
        // need several calls.
        count = std::min(count, VoiceGroup);
        // Each channel's run padded by a cache line: with runs exactly 1 KiB apart, resampling and
        // mixing measured up to a third slower (their loads seem to wait on stores to addresses that
        // match in the low bits).
        alignas(64) float work[VoiceGroup][2][Block + 16];
        float* planar[VoiceGroup][2];
        double steps[VoiceGroup];
        bool endsHere[VoiceGroup] = {};
        std::size_t next[VoiceGroup] = {};
        EffectBatch batch;
        for (int j = 0; j < count; ++j)
        {
            planar[j][0] = work[j][0];
            planar[j][1] = work[j][1];
            const VoiceJob& job = jobs[j];
            // Source frames per output frame: rate 2 with a 22050 Hz sound and 44100 Hz output
            // gives 1.
            steps[j] = static_cast<double>(job.voice->rate) * job.sound->sampleRate / outputRate;
            jobs[j].ended = false;
        }
        for (int done = 0; done < frames;)
        {
            const int n = std::min(Block, frames - done);
            bool any = false;
            for (int j = 0; j < count; ++j)
            {
                if (jobs[j].ended)
                    continue;
                any = true;
                const int ch = jobs[j].sound->channels;
                // Kept apart from `ended` so that a voice whose sound stops within this block
                // still gets its effects and is mixed before later blocks skip it.
                endsHere[j] = false;
                const int made = Resample(*jobs[j].voice, *jobs[j].sound, planar[j], n, steps[j], endsHere[j]);
                // Without this silence, the effects and the mix would read the previous block's
                // samples after the sound's end.
                for (int c = 0; c < ch; ++c)
                    std::fill(planar[j][c] + made, planar[j][c] + n, 0.0f);
                next[j] = 0;
            }
            if (!any)
                return;
            // One step of every chain per round; two filters in a row count as one step.
            for (bool queued = true; queued;)
            {
                queued = false;
                for (int j = 0; j < count; ++j)
                {
                    const VoiceJob& job = jobs[j];
                    const std::size_t e = next[j];
                    if (job.ended || e >= job.effectCount)
                        continue;
                    Effect* const* effects = job.effects.data();
                    const int ch = job.sound->channels;
                    // Only neighbours pair up, which keeps the chain order: three filters take two
                    // rounds, a pair and then one alone.
                    if (e + 1 < job.effectCount && effects[e]->IsFilter() && effects[e + 1]->IsFilter())
                    {
                        batch.AddFilters(*effects[e], *effects[e + 1], planar[j], ch);
                        next[j] = e + 2;
                    }
                    else
                    {
                        batch.Add(*effects[e], planar[j], ch, n);
                        next[j] = e + 1;
                    }
                    queued = true;
                }
                // Must run before the next round is queued, since a chain's next effect works on
                // the buffer this one changes. The closing round runs an empty batch.
                batch.Run(n);
            }
            // A separate pass in job order keeps the order of the float sums independent of how
            // the effects were batched.
            for (int j = 0; j < count; ++j)
            {
                if (jobs[j].ended)
                    continue;
                MixInto(*jobs[j].voice, planar[j], jobs[j].sound->channels, stereo + 2 * done, n);
                jobs[j].ended = endsHere[j];
            }
            done += n;
        }
    }
} // namespace AudioBackend
