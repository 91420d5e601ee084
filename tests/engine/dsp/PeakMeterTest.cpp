/*
 * Checks PeakMeter, which holds the largest absolute sample and lets it fall by 3 / sampleRate of
 * its value each sample. That comes to about e^-3 per second, 26 dB. Samples above full scale read
 * as 1, NaN is skipped, blocks passed with the third argument false change nothing, and reset
 * clears the held value.
 */
#include "engine/dsp/PeakMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// One sample x, then seconds of silence.
float peakAfter (float sampleRate, float x, double seconds)
{
    PeakMeter meter;
    meter.setSampleRate (sampleRate);
    meter.processBlock (&x, 1, true);

    // seconds times the rate, truncated, gives the silence length; 0 seconds reads the peak
    // straight after the sample.
    const std::vector<float> silence (static_cast<size_t> (seconds * sampleRate), 0.0f);
    meter.processBlock (silence.data(), static_cast<int> (silence.size()), true);
    return meter.getPeak();
}
} // namespace

TEST (PeakMeterTest, HoldsTheLargestMagnitudeAndFallsAbout26DbPerSecond)
{
    struct Case
    {
        const char* name;
        float sampleRate;
        float sample;
        double seconds;
        double expected;
    };

    // One second of decay at 3 / sampleRate per sample comes close to e^-3, about 0.0498, so 0.5
    // falls to about 0.0249.
    const auto e3 = std::exp (-3.0);

    const Case cases[] = {
        { "0.5 at 48 kHz, at once", 48000.0f, 0.5f, 0.0, 0.5 },
        { "0.5 at 48 kHz, one second later", 48000.0f, 0.5f, 1.0, 0.0249 },
        { "negative sample at 44.1 kHz", 44100.0f, -0.8f, 1.0, 0.8 * e3 },
        { "96 kHz, half a second", 96000.0f, 0.5f, 0.5, 0.5 * std::exp (-1.5) },
        { "above full scale shows 1", 48000.0f, 1.7f, 0.0, 1.0 },
        { "infinity shows 1", 48000.0f, std::numeric_limits<float>::infinity(), 0.0, 1.0 },
        { "NaN is ignored", 48000.0f, std::numeric_limits<float>::quiet_NaN(), 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The 1e-7 floor keeps a tolerance for the NaN case, whose expected peak is 0.
        EXPECT_NEAR (peakAfter (c.sampleRate, c.sample, c.seconds), c.expected, 0.01 * c.expected + 1.0e-7);
    }
}

TEST (PeakMeterTest, LargerSamplesReplaceTheHeldValueAndSmallerOnesDoNot)
{
    PeakMeter meter;
    meter.setSampleRate (48000.0f);
    const float samples[] = { 0.2f, -0.6f, 0.5f };
    meter.processBlock (samples, 3, true);

    // 0.5 arrives one sample after 0.6, which has decayed only by one step.
    EXPECT_NEAR (meter.getPeak(), 0.6f * (1.0f - 3.0f / 48000.0f), 1.0e-7);
}

TEST (PeakMeterTest, HiddenBlocksNeitherRaiseNorDecayThePeak)
{
    PeakMeter meter;
    meter.setSampleRate (48000.0f);
    const float impulse = 0.5f;
    meter.processBlock (&impulse, 1, true);

    const std::vector<float> loud (48000, 0.9f);
    meter.processBlock (loud.data(), static_cast<int> (loud.size()), false);
    // A second of 0.9 passed as inactive must leave the impulse's 0.5 exactly as it was.
    EXPECT_EQ (meter.getPeak(), 0.5f);

    const std::vector<float> silence (48000, 0.0f);
    meter.processBlock (silence.data(), static_cast<int> (silence.size()), false);
    EXPECT_EQ (meter.getPeak(), 0.5f);

    // The decay continues from the held value once the blocks are active again.
    meter.processBlock (silence.data(), static_cast<int> (silence.size()), true);
    EXPECT_NEAR (meter.getPeak(), 0.0249f, 0.0003f);
}

TEST (PeakMeterTest, ResetDropsTheHeldValue)
{
    PeakMeter meter;
    meter.setSampleRate (44100.0f);
    const float sample = 0.7f;
    meter.processBlock (&sample, 1, true);
    ASSERT_EQ (meter.getPeak(), 0.7f);

    meter.reset();
    EXPECT_EQ (meter.getPeak(), 0.0f);
}
