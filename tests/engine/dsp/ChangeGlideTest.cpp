/*
 * Drives a single EqFilterAdvanced or EqSoloProcessor in blocks over a -20 dBFS 1 kHz tone. It
 * checks that a change made after a reset clicks no harder than the same change without it, and
 * that band-pass and soloed-bell jumps in Q or slope peak no more than 1 dB above the louder
 * steady level. It also checks that a dynamic bell of any slope cuts by range times gain scale.
 * run is the shared block driver, and every case builds its own band and filter.
 */
#include "../../SignalMeasures.h"
#include "BandSetup.h"
#include "SineResponse.h"
#include "core/EqSetting.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/EqSoloProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Changes must glide whatever happened before them: a reset (transport start, bypassed block) keeps
// the coefficients that sound, and a band-pass's centre gain moves with its corners.
namespace
{
using namespace sine_response;

constexpr double toneHz = 1000.0;
constexpr float toneAmplitude = 0.1f; // -20 dBFS

float tone (int i)
{
    // pi and sampleRate come from sine_response.
    return toneAmplitude * (float) std::sin (2.0 * pi * toneHz * (double) i / sampleRate);
}

/** Runs a stereo processor over the tone in blocks, calling change (block index) before each block.
    Returns the left output. The tone starts at block silentBefore (a transport start). */
std::vector<float> run (const std::function<void (float*, float*, int)>& process, int blockSize, int numBlocks,
                        const std::function<void (int)>& change, int silentBefore = 0)
{
    std::vector<float> out ((size_t) (blockSize * numBlocks));
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        // change runs before the block's samples are made and processed, so a change at block b is
        // heard from that block's first sample.
        change (b);
        for (int i = 0; i < blockSize; ++i)
        {
            // t counts from the transport start, so it is negative, and the input silent, before
            // block silentBefore, and the tone's phase starts at zero at that block.
            const int t = b * blockSize + i - silentBefore * blockSize;
            l[(size_t) i] = r[(size_t) i] = t < 0 ? 0.0f : tone (t);
        }
        process (l.data(), r.data(), blockSize);
        std::copy (l.begin(), l.end(), out.begin() + b * blockSize);
    }
    return out;
}
} // namespace

TEST (ChangeGlideTest, AChangeAfterAResetGlidesAsWithoutTheReset)
{
    struct Step
    {
        const char* name;
        int slope;
        float fromGain, toGain, fromHz, toHz;
    };
    const Step steps[] = {
        { "bell gain +12 to -12", 0, 12.0f, -12.0f, 1000.0f, 1000.0f },
        { "bell frequency 1 to 2 kHz", 0, 12.0f, 12.0f, 1000.0f, 2000.0f },
        { "flat-top bell gain +12 to -12", 2, 12.0f, -12.0f, 1000.0f, 1000.0f },
        { "flat-top bell frequency 1 to 2 kHz", 2, 12.0f, 12.0f, 1000.0f, 2000.0f },
    };

    for (const auto& step : steps)
        for (const int blockSize : { 64, 512, 2048 })
        {
            SCOPED_TRACE (testing::Message() << step.name << ", blocks of " << blockSize);

            // Stopped (silence), then the transport starts: the tone begins, and a few blocks later
            // the band is changed. The same run without the reset is the reference.
            const int silentBlocks = std::max (1, 4096 / blockSize);
            // For example, blocks of 512 give 8 silent blocks, the step at block 16 and 32 blocks
            // in all; blocks of 2048 give 2, 4 and 8.
            const int stepBlock = silentBlocks + std::max (2, 4096 / blockSize);
            const int numBlocks = stepBlock + std::max (2, 8192 / blockSize);

            auto render = [&] (bool withReset) {
                EqSetting band;
                setBand (band, EqSetting::Bell, step.fromHz, step.fromGain, 2.0f, step.slope);
                EqFilterAdvanced filter (band);
                filter.setSampleRate (sampleRate);
                // Both renders reset here before the first block, so the only difference between
                // them is the reset at silentBlocks.
                filter.reset();
                return run ([&] (float* l, float* r, int n) { filter.processBuffer (l, r, n); }, blockSize, numBlocks,
                            [&] (int b) {
                                // The reset lands on the first tone block, as a transport start
                                // would, while the band's settings stay as they were.
                                if (b == silentBlocks && withReset)
                                    filter.reset();
                                if (b == stepBlock)
                                {
                                    band.gain = step.toGain;
                                    band.frequency = step.toHz;
                                    band.changed = true;
                                }
                            },
                            silentBlocks);
            };

            const auto reference = render (false);
            const auto afterReset = render (true);
            // Measuring starts one sample before the step block, so the difference spanning the
            // step's first sample counts.
            const int from = stepBlock * blockSize - 1;
            const float clickWithout = largestSecondDifference (reference, (size_t) from, reference.size());
            const float clickAfterReset = largestSecondDifference (afterReset, (size_t) from, afterReset.size());
            // This uses the same slack as the whole-processor test: 5 % plus an absolute floor of
            // 1e-4.
            EXPECT_LE (clickAfterReset, clickWithout * 1.05f + 1.0e-4f) << "without the reset: " << clickWithout;
        }
}

TEST (ChangeGlideTest, SlopedBandPassAndSoloedBellDoNotBurstOnQOrSlopeJumps)
{
    struct Jump
    {
        const char* name;
        bool soloedBell;
        float fromQ, toQ;
        int fromSlope, toSlope;
    };
    const Jump jumps[] = {
        { "band-pass Q 40 to 2", false, 40.0f, 2.0f, 3, 3 },
        { "band-pass Q 2 to 40", false, 2.0f, 40.0f, 3, 3 },
        { "band-pass Q 10 to 1", false, 10.0f, 1.0f, 5, 5 },
        { "band-pass slope 1 to 5", false, 2.0f, 2.0f, 1, 5 },
        { "band-pass slope 5 to 1", false, 2.0f, 2.0f, 5, 1 },
        { "band-pass slope 5 to 1 at Q 20", false, 20.0f, 20.0f, 5, 1 },
        { "soloed bell Q 10 to 1", true, 10.0f, 1.0f, 0, 0 },
        { "soloed bell Q 1 to 10", true, 1.0f, 10.0f, 0, 0 },
        { "soloed flat-top bell slope 1 to 4", true, 2.0f, 2.0f, 1, 4 },
    };

    for (const auto& jump : jumps)
        for (const int blockSize : { 512, 2048 })
        {
            SCOPED_TRACE (testing::Message() << jump.name << ", blocks of " << blockSize);

            EqSetting band;
            // The soloed case is a +6 dB bell, and the band-pass gets 0 dB.
            setBand (band, jump.soloedBell ? EqSetting::Bell : EqSetting::BandPass, 1000.0f, jump.soloedBell ? 6.0f : 0.0f, jump.fromQ,
                     jump.fromSlope);
            band.solo = jump.soloedBell;
            EqFilterAdvanced bandPass (band);
            // The solo processor gets a pointer to band and a count of 1, so it sees the same
            // record that the edits at settleBlocks write.
            EqSoloProcessor solo (&band, 1);
            bandPass.setSampleRate (sampleRate);
            solo.setSampleRate (sampleRate);

            // The soloed bell's band filter is not run here: the audition hears the input directly.
            auto process = [&] (float* l, float* r, int n) {
                if (jump.soloedBell)
                    solo.processBuffer (l, r, n);
                else
                    bandPass.processBuffer (l, r, n);
            };

            // The settle time is about a second of blocks: 93 at 512 and 23 at 2048. Doubling it
            // gives the jump the same time to settle afterwards.
            const int settleBlocks = std::max (4, 48000 / blockSize);
            const int numBlocks = 2 * settleBlocks;
            const auto out = run (process, blockSize, numBlocks, [&] (int b) {
                if (b == settleBlocks)
                {
                    band.q = jump.toQ;
                    band.dbOctave = jump.toSlope;
                    band.changed = true;
                }
            });

            const size_t jumpAt = (size_t) (settleBlocks * blockSize);
            const size_t end = out.size();
            // before is the peak of the last 4800 samples (0.1 s) ahead of the jump, after is the
            // peak of the run's last 0.1 s, and during is the peak of everything from the jump on.
            const float before = peak (out, jumpAt - 4800, jumpAt);
            const float after = peak (out, end - 4800, end);
            const float during = peak (out, jumpAt, end);
            // Both steady levels must be nonzero, or the dB ratio below would have no meaning.
            ASSERT_GT (std::min (before, after), 0.0f);
            // If the steady levels are 0.05 and 0.1, the peak after the jump may reach about 0.112
            // (0.1 times 10^0.05) and still pass.
            EXPECT_LE (20.0 * std::log10 (during / std::max (before, after)), 1.0) << "steady " << before << " then " << after;
        }
}

TEST (ChangeGlideTest, DynamicFlatTopBellReachesRangeTimesGainScaleLikeAPlainBell)
{
    constexpr float rangeDb = -12.0f;

    for (const float gainScale : { 0.5f, 1.0f, 2.0f })
        for (const int slope : { 0, 2, 4 })
        {
            SCOPED_TRACE (testing::Message() << "gain scale " << gainScale << ", slope " << slope);

            EqSetting band;
            setBand (band, EqSetting::Bell, 1000.0f, 0.0f, 4.0f, slope);
            band.gainScale = gainScale;
            band.dynamicEnabled = true;
            band.dynamicRange = rangeDb;
            band.dynamicDirty = true;

            // Fully engaged: the detector writes the whole scaled range into every sample.
            std::vector<float> gains ((size_t) blockSize, rangeDb * gainScale);
            // The band's own gain is 0 dB, so the buffer alone sets the cut: gain scale 2 must
            // give -24 dB at the centre, to within 0.5 dB, for every slope.
            EqFilterAdvanced filter (band);
            filter.setSampleRate (sampleRate);
            // The filter gets only a pointer to gains, which stays alive through the measurement
            // below.
            filter.setGainBuffer (gains.data());
            filter.reset();

            const double centreDb = toDb (measure ([&] (float* l, float* r, int n) { filter.processBuffer (l, r, n); }, toneHz, 1.0, 1.0).left);
            EXPECT_NEAR (centreDb, rangeDb * gainScale, 0.5);
        }
}
