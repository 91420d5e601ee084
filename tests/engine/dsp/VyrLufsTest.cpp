/*
 * Checks the VyrLufs loudness meter by feeding it sine tones, silence, DC and single bad samples,
 * then reading its K-weighting filter coefficients and the mean square it reports for each
 * channel. Every test builds a fresh meter and calls setSampleRate before processBlock, then reads
 * getMeanSquare for channel 0 and 1. Two helpers turn a steady tone into final mean squares and
 * mean squares into momentary loudness, so tone tests compare against loudness figures in LUFS.
 */
#include "engine/dsp/VyrLufs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
const double pi = std::acos (-1.0);

// One frequency with a separate linear amplitude per channel; both channels carry the same sine,
// so they stay in phase.
struct Tone
{
    double frequency;
    double amplitudeLeft;
    double amplitudeRight;
};

// Feeds seconds of a steady tone (after setSampleRate) and returns the final mean squares.
std::pair<double, double> meanSquaresOf (float sampleRate, const Tone& tone, double seconds = 1.0)
{
    VyrLufs lufs;
    lufs.setSampleRate (sampleRate);

    // The sample count truncates seconds times rate: one second at 44.1 kHz gives 44100 samples,
    // all sent in a single block with the flag set.
    const auto n = static_cast<int> (seconds * sampleRate);
    std::vector<float> left (static_cast<size_t> (n)), right (static_cast<size_t> (n));
    for (int j = 0; j < n; ++j)
    {
        // The phase comes from the sample index each time rather than an accumulated step, so long
        // blocks do not drift.
        const auto s = std::sin (2.0 * pi * tone.frequency * j / sampleRate);
        left[static_cast<size_t> (j)] = static_cast<float> (tone.amplitudeLeft * s);
        right[static_cast<size_t> (j)] = static_cast<float> (tone.amplitudeRight * s);
    }

    lufs.processBlock (left.data(), right.data(), n, true);
    return { lufs.getMeanSquare (0), lufs.getMeanSquare (1) };
}

// Momentary loudness with both channel weights 1.
double loudnessOf (const std::pair<double, double>& meanSquares)
{
    // A tone of amplitude A in both channels gives a mean square of A²/2 in each, summing to A²;
    // so -23 dBFS reads -23 once the 0.691 offset cancels the weighting's gain near 1 kHz.
    return 10.0 * std::log10 (meanSquares.first + meanSquares.second) - 0.691;
}

double decibelsToGain (double dB)
{
    // Amplitude from decibels: -23 dB gives about 0.0708 and -20 dB gives 0.1.
    return std::pow (10.0, dB / 20.0);
}
} // namespace

//==============================================================================
TEST (VyrLufsTest, KWeightingAt48kHzMatchesThePublishedCoefficients)
{
    VyrLufs lufs;
    lufs.setSampleRate (48000.0f);
    // Both filters are designed by setSampleRate, so they are read only after it.
    const auto& shelf = lufs.getPreFilter();
    const auto& highPass = lufs.getHighPass();

    struct Case
    {
        const char* name;
        float actual;
        double published;
    };

    const Case cases[] = {
        { "shelf b0", shelf.b0, 1.53512485958697 },
        { "shelf b1", shelf.b1, -2.69169618940638 },
        { "shelf b2", shelf.b2, 1.19839281085285 },
        { "shelf a1", shelf.a1, -1.69065929318241 },
        { "shelf a2", shelf.a2, 0.73248077421585 },
        { "high-pass b0", highPass.b0, 1.0 },
        { "high-pass b1", highPass.b1, -2.0 },
        { "high-pass b2", highPass.b2, 1.0 },
        { "high-pass a1", highPass.a1, -1.99004745483398 },
        { "high-pass a2", highPass.a2, 0.99007225036621 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Single-precision maths: within about two float steps of the published values.
        EXPECT_NEAR (c.actual, c.published, 5.0e-7);
    }
}

TEST (VyrLufsTest, StandardTonesReadTheirLoudnessAtEveryRate)
{
    struct Case
    {
        const char* name;
        float sampleRate;
        Tone tone;
        double expectedLufs;
    };

    const auto minus23 = decibelsToGain (-23.0);
    const auto minus33 = decibelsToGain (-33.0);

    // The last case's 0.1 amplitude in one channel has mean square 0.005, the same sum as 0.0708
    // in both, hence also -23.
    const Case cases[] = {
        { "1 kHz at -23 dBFS in both channels, 44.1 kHz", 44100.0f, { 1000.0, minus23, minus23 }, -23.0 },
        { "1 kHz at -23 dBFS in both channels, 48 kHz", 48000.0f, { 1000.0, minus23, minus23 }, -23.0 },
        { "1 kHz at -23 dBFS in both channels, 96 kHz", 96000.0f, { 1000.0, minus23, minus23 }, -23.0 },
        { "1 kHz at -33 dBFS in both channels, 48 kHz", 48000.0f, { 1000.0, minus33, minus33 }, -33.0 },
        { "1 kHz at -20 dBFS in one channel, 96 kHz", 96000.0f, { 1000.0, 0.0, 0.1 }, -23.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (loudnessOf (meanSquaresOf (c.sampleRate, c.tone)), c.expectedLufs, 0.1);
    }
}

TEST (VyrLufsTest, FullScaleToneInTheLeftChannelOnly)
{
    // A full-scale sine has mean square 0.5, and the weighting lifts it near 1 kHz to about 0.586.
    // The right channel must be exactly zero, so silent input must stay exactly silent through the
    // filters.
    const auto meanSquares = meanSquaresOf (48000.0f, { 997.0, 1.0, 0.0 }, 0.5);
    EXPECT_NEAR (meanSquares.first, 0.586, 0.003);
    EXPECT_EQ (meanSquares.second, 0.0);
}

TEST (VyrLufsTest, WeightingIsTheSameCurveAtEveryRate)
{
    // Low cut, unity around 1 kHz after the -0.691 offset, +4 dB shelf at the top.
    for (const double frequency : { 25.0, 100.0, 1000.0, 3000.0, 10000.0, 16000.0 })
    {
        SCOPED_TRACE (testing::Message() << frequency << " Hz");
        const Tone tone { frequency, 0.5, 0.5 };
        // The other rates must match 48 kHz within 0.1 dB, so the filters have to be redesigned
        // for each rate rather than reused.
        const auto reference = loudnessOf (meanSquaresOf (48000.0f, tone));

        for (const float sampleRate : { 44100.0f, 88200.0f, 96000.0f, 192000.0f })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz rate");
            EXPECT_NEAR (loudnessOf (meanSquaresOf (sampleRate, tone)), reference, 0.1);
        }
    }
}

//==============================================================================
TEST (VyrLufsTest, WindowCoversTheLast400Milliseconds)
{
    constexpr float sampleRate = 48000.0f;
    VyrLufs lufs;
    lufs.setSampleRate (sampleRate);

    std::vector<float> tone (48000), silence (48000, 0.0f);
    for (size_t j = 0; j < tone.size(); ++j)
        tone[j] = static_cast<float> (0.5 * std::sin (2.0 * pi * 1000.0 * static_cast<double> (j) / sampleRate));

    // The same buffer feeds both channels.
    lufs.processBlock (tone.data(), tone.data(), 48000, true);
    const auto steady = lufs.getMeanSquare (0);

    // After 390 ms of silence the window still holds the last 10 ms of the tone.
    lufs.processBlock (silence.data(), silence.data(), 18720, true);
    // 18720 samples are 390 ms at 48 kHz; a 400 ms window is 19200 samples, so 480 tone samples
    // remain and the mean square is 480/19200 of the steady value, within 0.2 %.
    EXPECT_NEAR (lufs.getMeanSquare (0), steady * 10.0 / 400.0, steady * 0.002);

    // Then only the filters' ringing after the tone stopped is left.
    lufs.processBlock (silence.data(), silence.data(), 480, true);
    EXPECT_LT (lufs.getMeanSquare (0), steady * 1.0e-3);
}

TEST (VyrLufsTest, RateChangeRestartsTheWindowsFromSilence)
{
    VyrLufs lufs;
    lufs.setSampleRate (48000.0f);
    const std::vector<float> ones (48000, 1.0f);
    // 1000 samples of full-scale DC put a step through the filters before the rate changes.
    lufs.processBlock (ones.data(), ones.data(), 1000, true);
    ASSERT_GT (lufs.getMeanSquare (0), 0.0f);

    lufs.setSampleRate (44100.0f);
    const float zero = 0.0f;
    // One zero sample makes the meter read again after the reset.
    lufs.processBlock (&zero, &zero, 1, true);

    // Only one sample in a fresh 17640-sample window: the filter tail of the step, divided by the
    // new window length.
    EXPECT_LT (lufs.getMeanSquare (0), 1.0e-3f);
}

TEST (VyrLufsTest, HiddenBlocksLeaveTheMeanSquaresAsTheyWere)
{
    VyrLufs lufs;
    lufs.setSampleRate (48000.0f);
    std::vector<float> tone (48000);
    for (size_t j = 0; j < tone.size(); ++j)
        tone[j] = static_cast<float> (0.5 * std::sin (2.0 * pi * 440.0 * static_cast<double> (j) / 48000.0));

    lufs.processBlock (tone.data(), tone.data(), 48000, true);
    const auto left = lufs.getMeanSquare (0);
    const auto right = lufs.getMeanSquare (1);

    const std::vector<float> silence (48000, 0.0f);
    // A whole window of silence with the flag false: exact equality shows nothing in the reading
    // moves.
    lufs.processBlock (silence.data(), silence.data(), 48000, false);
    EXPECT_EQ (lufs.getMeanSquare (0), left);
    EXPECT_EQ (lufs.getMeanSquare (1), right);
}

TEST (VyrLufsTest, ReadsAgainAfterABlockWithANaNOrAnInfinity)
{
    struct Case
    {
        const char* name;
        float bad;
    };
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    // A quiet NaN and both infinities, each placed at one sample of the left channel.
    const Case cases[] = { { "NaN", std::numeric_limits<float>::quiet_NaN() }, { "infinity", infinity }, { "minus infinity", -infinity } };

    std::vector<float> tone (96000);
    for (size_t j = 0; j < tone.size(); ++j)
        tone[j] = static_cast<float> (0.5 * std::sin (2.0 * pi * 440.0 * static_cast<double> (j) / 48000.0));

    VyrLufs clean;
    clean.setSampleRate (48000.0f);
    clean.processBlock (tone.data(), tone.data(), 96000, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VyrLufs lufs;
        lufs.setSampleRate (48000.0f);
        auto bad = tone;
        bad[1000] = c.bad;
        // The tone goes through in 512-sample blocks; 96000 leaves a last short block of 256.
        for (int start = 0; start < 96000; start += 512)
            lufs.processBlock (bad.data() + start, tone.data() + start, std::min (512, 96000 - start), true);

        // Two windows later the meter reads the tone as if nothing had happened.
        EXPECT_NEAR (lufs.getMeanSquare (0), clean.getMeanSquare (0), clean.getMeanSquare (0) * 1.0e-3);
        // The right channel got only the clean tone, so it must match exactly: a bad left sample
        // must not reach it.
        EXPECT_EQ (lufs.getMeanSquare (1), clean.getMeanSquare (1));
    }
}
