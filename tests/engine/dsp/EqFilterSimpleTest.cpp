/*
 * Checks the simple band filter in two builds: BandFilter on
 * StateVariableFilterMultiChannelQuarl<2> and DetectorFilter on StateVariableFilter. levelDb reads
 * the response of the current coefficients, getMagnitudeInDecibel gives the display reading, and
 * measuredSineDb measures a sine run through processBuffer in 256-sample blocks. Further tests
 * cover slope tables and section Qs, the coefficient glide after a change and its length over
 * block sizes, per-sample smoothing and fades, gain bounds, stability at extreme settings, and
 * bit-exact agreement between stereo and mono, own loop and section chain, and whole-block and
 * per-sample dynamic runs.
 */
#include "../../WhiteNoise.h"
#include "BandSetup.h"
#include "SectionReference.h"
#include "core/EqSetting.h"
#include "engine/dsp/EqFilterSimple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

using BandFilter = EqFilterSimple<StateVariableFilterMultiChannelQuarl<2>>;
using DetectorFilter = EqFilterSimple<StateVariableFilter>;

// This reads the filter's current coefficients rather than running audio, so it reflects whatever
// design is in place, including one part way through a glide. The modulus of the complex response
// is the linear gain.
template <typename Filter>
double levelDb (const Filter& f, double hz)
{
    return 20.0 * std::log10 (std::abs (f.calcMagnitudeWithCurrentSettingsComplex ((float) hz)));
}

// The buffers go through the filter in fixed-size blocks, and the last block may be shorter. For
// example, 1000 samples in blocks of 256 give three full blocks and one of 232.
template <typename Filter>
void runBlocks (Filter& f, std::vector<float>& left, std::vector<float>& right, int blockSize)
{
    for (size_t i = 0; i < left.size(); i += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, left.size() - i);
        f.processBuffer (left.data() + i, right.data() + i, n);
    }
}

/** Steady-state gain in dB of the block path for a sine at hz, from the fundamental of the output. */
template <typename Filter>
double measuredSineDb (Filter& f, float fs, double hz)
{
    // The first second lets the filter settle, and the second second is measured. With an integer
    // hz at 48 kHz, the measured second holds a whole number of periods, so the single-bin sum
    // below picks up no leakage from the fundamental.
    const int settle = (int) fs, length = (int) fs;
    std::vector<float> left ((size_t) (settle + length)), right;
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = (float) std::sin (2.0 * pi * hz * (double) i / fs);
    // The right channel carries the same sine; only the left output is analysed.
    right = left;
    runBlocks (f, left, right, 256);

    // Correlating the settled output with e^(-j2π hz t) takes one DFT bin at hz. A sine of
    // amplitude A gives a sum of modulus A·length/2, so 2|sum|/length recovers A and the return is
    // A in dB.
    std::complex<double> sum;
    for (int i = settle; i < settle + length; ++i)
        sum += (double) left[(size_t) i] * std::polar (1.0, -2.0 * pi * hz * (double) i / fs);
    return 20.0 * std::log10 (2.0 * std::abs (sum) / length);
}
} // namespace

//==============================================================================
TEST (EqFilterSimpleTest, ResponseAgreesWithTheMeasuredSineResponse)
{
    struct Case { int type; float hz, gainDb, q; int slope; };
    const Case cases[] = {
        { EqSetting::Bell, 1000.0f, 9.0f, 1.5f, 0 },       { EqSetting::Bell, 400.0f, -12.0f, 0.5f, 2 },
        { EqSetting::LowShelf, 300.0f, 6.0f, 0.7071f, 1 },  { EqSetting::HighShelf, 5000.0f, -8.0f, 2.0f, 3 },
        { EqSetting::LowPass, 2000.0f, 0.0f, 0.7071f, 2 },  { EqSetting::HighPass, 150.0f, 0.0f, 3.0f, 0 },
        { EqSetting::Notch, 1000.0f, 0.0f, 4.0f, 0 },       { EqSetting::BandPass, 700.0f, 0.0f, 1.0f, 1 },
        { EqSetting::Tilt, 1000.0f, 6.0f, 0.7071f, 0 },
    };
    const float fs = 48000.0f;
    for (const auto& c : cases)
        for (double hz : { 90.0, 700.0, 1900.0, 11000.0 })
        {
            SCOPED_TRACE (testing::Message() << "type " << c.type << " slope " << c.slope << " at " << hz << " Hz");
            EqSetting s;
            setBand (s, c.type, c.hz, c.gainDb, c.q, c.slope);
            BandFilter f (s);
            f.setSampleRate (fs);
            // The comparison converts the measurement to the display's scale. A measured +9.03 dB
            // is a linear gain of 2.83, whose log2 is 1.5, so the display should read 6 × 1.5 =
            // 9.0.
            const double measured = measuredSineDb (f, fs, hz);
            // getMagnitudeInDecibel reads 6 dB per doubling.
            EXPECT_NEAR (f.getMagnitudeInDecibel ((float) hz), 6.0 * std::log2 (std::pow (10.0, measured / 20.0)), 0.02);
        }
}

TEST (EqFilterSimpleTest, SlopesGiveTwelveDecibelsPerOctavePerSection)
{
    const float fs = 48000.0f;
    for (int slope : { 0, 1, 2, 3, 4, 5, 6, -1 })
        for (int type : { (int) EqSetting::LowPass, (int) EqSetting::HighPass })
        {
            SCOPED_TRACE (testing::Message() << "slope " << slope << " type " << type);
            // Slopes 1 to 5 map to 1, 2, 3, 4, 6 or 8 sections. Slope 0 and the out-of-range 6 and
            // -1 all fall to one section, so values outside the table must act like slope 0.
            const int sections = slope >= 1 && slope <= 5 ? std::array<int, 6> { 1, 2, 3, 4, 6, 8 }[(size_t) slope] : 1;
            const bool low = type == EqSetting::LowPass;
            const double corner = low ? 100.0 : 4000.0;
            // The measured octave lies deep in the stop band, 4 to 5 octaves from the corner: 1600
            // and 3200 Hz against 100 Hz, or 250 and 125 Hz against 4000 Hz. There each
            // second-order section adds close to 12 dB per octave.
            const double near = low ? 1600.0 : 250.0, far = low ? 3200.0 : 125.0;

            EqSetting s;
            setBand (s, type, (float) corner, 0.0f, 0.7071f, slope);
            BandFilter matched (s);
            matched.setSampleRate (fs);
            matched.updateSettingsDirectViewEq (0.0f);
            DetectorFilter trapezoidal (s);
            trapezoidal.setSampleRate (fs);
            trapezoidal.updateSettingsDirectViewEq (0.0f);

            const double expected = 12.0 * sections;
            EXPECT_NEAR (levelDb (matched, near) - levelDb (matched, far), expected, 0.03 * expected);
            // The trapezoidal detector build must show the same per-section slope as the matched
            // band build. The corner level is checked only on the matched one.
            EXPECT_NEAR (levelDb (trapezoidal, near) - levelDb (trapezoidal, far), expected, 0.03 * expected);
            // Butterworth cascades keep -3 dB at the corner.
            EXPECT_NEAR (levelDb (matched, corner), -3.01, 0.05);
        }
}

TEST (EqFilterSimpleTest, CrossoverFlagUsesSquaredButterworthAndIgnoresQ)
{
    for (float q : { 0.3f, 0.7071f, 5.0f })
    {
        SCOPED_TRACE (q);
        EqSetting s;
        setBand (s, EqSetting::LowPass, 1000.0f, 0.0f, q, 1);
        // With useCrossoverQ set, the band's Q has no effect: 0.3, 0.7071 and 5 must all give the
        // same corner.
        s.useCrossoverQ = true;
        BandFilter f (s);
        f.setSampleRate (48000.0f);
        f.updateSettingsDirectViewEq (0.0f);
        EXPECT_NEAR (levelDb (f, 1000.0), -6.02, 0.05); // two Butterworth halves: -6 dB at the crossover
        EXPECT_LT (levelDb (f, 700.0), 0.0);            // and no peaking
    }
}

TEST (EqFilterSimpleTest, BellSlopeSplitsGainOverSectionsOfTheBandQ)
{
    // A slope-2 bell at 12 dB is compared with a single 4 dB bell of the same Q. At every
    // frequency the cascade reads exactly three times the single section in dB, so its three
    // sections each carry a third of the gain.
    EqSetting cascade, single;
    setBand (cascade, EqSetting::Bell, 1200.0f, 12.0f, 2.0f, 2);
    setBand (single, EqSetting::Bell, 1200.0f, 4.0f, 2.0f, 0);
    BandFilter a (cascade), b (single);
    a.setSampleRate (44100.0f);
    b.setSampleRate (44100.0f);
    a.updateSettingsDirectViewEq (12.0f);
    b.updateSettingsDirectViewEq (4.0f);
    for (double hz : { 100.0, 600.0, 1200.0, 2000.0, 9000.0 })
    {
        SCOPED_TRACE (hz);
        EXPECT_NEAR (levelDb (a, hz), 3.0 * levelDb (b, hz), 1e-3);
    }
}

TEST (EqFilterSimpleTest, ZeroDbBellReadsZeroEverywhere)
{
    EqSetting s;
    setBand (s, EqSetting::Bell, 1000.0f, 0.0f, 3.0f, 3);
    BandFilter f (s);
    f.setSampleRate (48000.0f);
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    // One silent block brings the coefficients up to date before the display is read. A 0 dB bell
    // must then read flat at any slope, from 10 Hz to 23 kHz.
    f.processBuffer (l.data(), r.data(), 64);
    for (float hz : { 10.0f, 100.0f, 1000.0f, 10000.0f, 23000.0f })
        EXPECT_NEAR (f.getMagnitudeInDecibel (hz), 0.0f, 1e-5f) << hz;
}

//==============================================================================
TEST (EqFilterSimpleTest, BandOffOrDisabledLeavesAudioAndChangedFlag)
{
    for (bool on : { false, true })
    {
        EqSetting s;
        setBand (s, EqSetting::Bell, 1000.0f, 12.0f, 1.0f);
        s.on = on;
        s.enabled = ! on;
        BandFilter f (s);
        f.setSampleRate (48000.0f);
        auto left = whiteNoise (512, 4), right = whiteNoise (512, 5);
        const auto l0 = left, r0 = right;
        f.processBuffer (left.data(), right.data(), 512);
        // This second call is the mono overload on the same left buffer, so both entry points are
        // checked for passing audio unchanged.
        f.processBuffer (left.data(), 512);
        EXPECT_EQ (left, l0);
        EXPECT_EQ (right, r0);
        // The skipped band must not consume the record's changed flag, which stays set for a later
        // turn of the band to take.
        EXPECT_TRUE (s.changed.load());
    }
}

TEST (EqFilterSimpleTest, UnchangedBlocksUseFixedCoefficients)
{
    EqSetting a, b;
    setBand (a, EqSetting::HighShelf, 3000.0f, 7.0f, 0.9f, 2);
    setBand (b, EqSetting::HighShelf, 3000.0f, 7.0f, 0.9f, 2);
    BandFilter fa (a), fb (b);
    fa.setSampleRate (48000.0f);
    fb.setSampleRate (48000.0f);
    std::vector<float> warm (64, 0.0f), warm2 (64, 0.0f);
    // A first silent block makes both filters take the same initial design, so the comparison
    // below starts from equal state.
    fa.processBuffer (warm.data(), warm2.data(), 64);
    fb.processBuffer (warm.data(), warm2.data(), 64);

    auto la = whiteNoise (512, 6), ra = whiteNoise (512, 7);
    auto lb = la, rb = ra;
    fa.processBuffer (la.data(), ra.data(), 512);
    // With nothing changed, one 512-sample block and two 256-sample blocks must give identical
    // bits. No coefficient update may depend on where block boundaries fall.
    fb.processBuffer (lb.data(), rb.data(), 256);
    fb.processBuffer (lb.data() + 256, rb.data() + 256, 256);
    EXPECT_EQ (la, lb);
    EXPECT_EQ (ra, rb);
}

TEST (EqFilterSimpleTest, AfterAChangeTheGlideEndsOnTheNewDesignAfterItsTimeWhateverTheBlockSize)
{
    // The glide takes 512 samples at 48 kHz, or one block where blocks are longer.
    struct Case
    {
        int blockSize, blocksToEnd, blocksToHalfway; ///< 0: no block ends near half way
    };
    // Each count follows from the 512-sample glide: 512/64 = 8 blocks to the end and 4 to half
    // way. At 480 the glide spans two blocks (960 samples), and at 4800 one block holds all of it.
    for (const auto& c : { Case { 1, 512, 256 }, Case { 2, 256, 128 }, Case { 64, 8, 4 }, Case { 480, 2, 0 }, Case { 4800, 1, 0 } })
    {
        SCOPED_TRACE (c.blockSize);
        EqSetting s, fresh;
        setBand (s, EqSetting::Bell, 500.0f, -6.0f, 1.0f, 1);
        BandFilter f (s);
        f.setSampleRate (48000.0f);
        std::vector<float> l (4800, 0.1f), r (4800, -0.1f);
        // The first 480-sample block settles the filter on the -6 dB, 500 Hz design before the
        // record jumps to 9 dB at 4000 Hz with Q 3.
        f.processBuffer (l.data(), r.data(), 480);

        setBand (s, EqSetting::Bell, 4000.0f, 9.0f, 3.0f, 1);
        setBand (fresh, EqSetting::Bell, 4000.0f, 9.0f, 3.0f, 1);
        // A fresh filter built straight on the target record takes the target design in a
        // one-sample block. It serves as the end point the glide must reach.
        BandFilter reference (fresh);
        reference.setSampleRate (48000.0f);
        reference.processBuffer (l.data(), r.data(), 1);

        for (int b = 0; b < c.blocksToEnd; ++b)
        {
            // Half way through its time the band is on its way still.
            if (b == c.blocksToHalfway && b > 0)
            {
                EXPECT_GT (std::abs (f.getMagnitudeInDecibel (4000.0f) - reference.getMagnitudeInDecibel (4000.0f)), 3.0f);
            }
            f.processBuffer (l.data(), r.data(), c.blockSize);
        }
        // Once the glide's time has passed, the response must match the target to 1e-4 dB at
        // frequencies around both the old and the new centre.
        for (float hz : { 100.0f, 500.0f, 4000.0f, 12000.0f })
            EXPECT_NEAR (f.getMagnitudeInDecibel (hz), reference.getMagnitudeInDecibel (hz), 1e-4f) << hz;
    }
}

TEST (EqFilterSimpleTest, BlockPathGlidesOverItsOwnTimeInALongBlock)
{
    // A bell jumping from -24 to +24 dB under a sine at its centre, in one block of 100 ms: the level
    // rises over the glide's 10.7 ms instead of jumping at the block's start, and holds from then on
    // rather than stretching the glide over the block.
    const float fs = 48000.0f;
    // The glide length in samples comes from BandFilter::glideSeconds. At 48 kHz that is 512
    // samples, so each quarter below is 128 samples.
    const int n = 4800, glide = (int) std::ceil (BandFilter::glideSeconds * fs);
    EqSetting s;
    setBand (s, EqSetting::Bell, 1000.0f, -24.0f, 1.0f);
    BandFilter f (s);
    f.setSampleRate (fs);
    std::vector<float> l ((size_t) n), r;
    // Both channels are filled with a 1 kHz sine from sample offset onwards, so the second block
    // continues the first without a phase jump.
    auto sine = [&] (int offset) {
        for (int i = 0; i < n; ++i)
            l[(size_t) i] = (float) std::sin (2.0 * pi * 1000.0 * (i + offset) / fs);
        r = l;
    };
    sine (0);
    // The first 100 ms block settles the filter at -24 dB before the jump.
    f.processBuffer (l.data(), r.data(), n);

    s.gain = 24.0f;
    s.changed = true;
    sine (n);
    f.processBuffer (l.data(), r.data(), n);

    const auto peakOver = [&l] (int from, int to) {
        double peak = 0.0;
        for (int i = from; i < to; ++i)
            peak = std::max (peak, (double) std::abs (l[(size_t) i]));
        return peak;
    };
    const int quarter = glide / 4;
    double previous = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (k);
        const double peak = peakOver (k * quarter, (k + 1) * quarter);
        EXPECT_GT (peak, previous); // rising through the glide
        previous = peak;
    }
    // The settled level is taken from the block's last 10 ms (480 samples), long after the glide.
    const double settled = peakOver (n - 480, n);
    EXPECT_LT (peakOver (0, quarter), 0.25 * settled); // far from the new level at the start
    // Three glide lengths in, at 1536 samples or 32 ms, the peak must already be within 1 % of the
    // settled level. This shows the glide is not stretched across the 4800-sample block.
    EXPECT_NEAR (peakOver (3 * glide, 3 * glide + 480), settled, 0.01 * settled); // there soon after the glide
}

TEST (EqFilterSimpleTest, PerSampleGainGlideNeverStepsFurtherThanTheSmootherAllows)
{
    const float fs = 48000.0f;
    EqSetting s;
    setBand (s, EqSetting::Bell, 1000.0f, 0.0f, 1.0f);
    DetectorFilter f (s);
    f.setSampleRate (fs);
    float l = 0.0f, r = 0.0f;
    f.process (l, r);
    // Two samples through the per-sample path let it take the initial 0 dB design before the jump
    // to 24 dB.
    f.process (l, r);

    s.gain = 24.0f;
    s.changed = true;
    // This is the time in samples used by the bound below: 1000 at 44.1 kHz scaled to the running
    // rate, 1000 × 48000 / 44100 ≈ 1088.4.
    const double scaledTime = 1000.0 * fs / 44100.0;
    double current = levelDb (f, 1000.0);
    for (int i = 0; i < 40000; ++i)
    {
        f.process (l, r);
        const double next = levelDb (f, 1000.0);
        // Each sample may close at most the remaining distance divided by scaledTime + 1, plus
        // slack for reading the magnitude. From 0 dB the first step may be 24 / 1089.4 ≈ 0.022 dB,
        // and later steps shrink as the gap closes.
        const double allowed = (24.0 - current) / (scaledTime + 1.0) + 0.001;
        // While rising towards 24 dB, the level must not fall by more than 1e-4 dB of rounding.
        ASSERT_GE (next, current - 1e-4) << i;
        ASSERT_LE (next - current, allowed + 2e-3) << i;
        current = next;
    }
    // After 40000 samples, about 37 of those 1088-sample time constants, the level must sit within
    // 0.01 dB of 24.
    EXPECT_NEAR (current, 24.0, 0.01);
}

TEST (EqFilterSimpleTest, PerSamplePathFadesInAfterAModeChange)
{
    const float fs = 48000.0f;
    EqSetting s;
    setBand (s, EqSetting::Bell, 1000.0f, 0.0f, 1.0f);
    BandFilter f (s);
    f.setSampleRate (fs);
    // A thousand samples of DC through a flat 0 dB bell let the filter settle before the channel
    // mode changes.
    for (int i = 0; i < 1000; ++i)
    {
        float l = 1.0f, r = 1.0f;
        f.process (l, r);
    }

    s.mode = EqSetting::Left;
    s.changed = true;
    // The fade is 10 ms, or 480 samples at 48 kHz. Sample i after the switch should read (i + 1) /
    // 480 of the unity input, so the first sample is about 0.002 and sample 479 reaches 1.
    const int fadeLength = (int) (fs * 0.01f);
    for (int i = 0; i < 2 * fadeLength; ++i)
    {
        float l = 1.0f, r = 1.0f;
        f.process (l, r);
        const float expected = std::min ((float) (i + 1) / (float) fadeLength, 1.0f);
        ASSERT_NEAR (l, expected, 2e-3f) << i;
        // The right channel follows the same ramp as the left after the switch to Left.
        ASSERT_NEAR (r, expected, 2e-3f) << i;
    }
}

TEST (EqFilterSimpleTest, SoloedCutFiltersPassTheirInputInThePerSamplePath)
{
    for (int type : { (int) EqSetting::LowPass, (int) EqSetting::HighPass, (int) EqSetting::Notch })
    {
        SCOPED_TRACE (type);
        EqSetting s;
        setBand (s, type, 100.0f, 0.0f, 1.0f, 2);
        s.solo = true;
        BandFilter f (s);
        f.setSampleRate (48000.0f);
        const auto input = whiteNoise (2000, 8);
        for (float x : input)
        {
            // The channels carry opposite signs, so any exchange of left and right would fail the
            // bit-exact checks.
            float l = x, r = -x;
            f.process (l, r);
            ASSERT_EQ (l, x);
            ASSERT_EQ (r, -x);
        }
    }
}

//==============================================================================
TEST (EqFilterSimpleTest, BlockPathKeepsEveryBandGainWithin36Decibels)
{
    struct Case { int slope; bool dynamic; float gainDb, range, offset; };
    // Every case must end 36 dB from flat at the centre. The static ones ask for ±36 dB, which
    // gainScale 2 doubles to 72. The dynamic ones add a 72 dB offset, against a 36 dB range, to a
    // 20 dB gain.
    const Case cases[] = { { 0, false, 36.0f, 0.0f, 0.0f }, { 2, false, 36.0f, 0.0f, 0.0f }, { 5, false, -36.0f, 0.0f, 0.0f },
                           { 0, true, 20.0f, 36.0f, 72.0f }, { 3, true, 20.0f, 36.0f, 72.0f }, { 5, true, -20.0f, -36.0f, -72.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "slope " << c.slope << " dynamic " << c.dynamic << " gain " << c.gainDb);
        EqSetting s;
        setBand (s, EqSetting::Bell, 1000.0f, c.gainDb, 1.0f, c.slope);
        s.gainScale = 2.0f;
        s.dynamicEnabled = c.dynamic;
        s.dynamicRange = c.range;
        s.dynamicDirty = true;
        BandFilter f (s);
        f.setSampleRate (48000.0f);
        // setGainBuffer hands the filter a pointer to these per-sample dB offsets, which it reads
        // during processBuffer. Here every sample holds the same offset.
        std::vector<float> gains (256, c.offset), l (256, 0.0f), r (256, 0.0f);
        f.setGainBuffer (gains.data());
        f.processBuffer (l.data(), r.data(), 256);
        EXPECT_NEAR (std::abs (levelDb (f, 1000.0)), 36.0, 0.05);
    }
}

TEST (EqFilterSimpleTest, DynamicBlocksFollowTheGainBuffer)
{
    struct Case { int slope; float gainDb, range, offset, expected; };
    // The expected level is the band gain plus the offset held to the range: 0 − 6 = −6, 6 − 6 =
    // 0, and 3 + 12 = 15, because the 20 dB offset exceeds the +12 dB range.
    const Case cases[] = { { 0, 0.0f, -12.0f, -6.0f, -6.0f }, { 2, 0.0f, -12.0f, -6.0f, -6.0f },
                           { 3, 6.0f, -12.0f, -6.0f, 0.0f },  { 1, 3.0f, 12.0f, 20.0f, 15.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "slope " << c.slope << " offset " << c.offset);
        EqSetting s;
        setBand (s, EqSetting::Bell, 2000.0f, c.gainDb, 1.0f, c.slope);
        s.dynamicEnabled = true;
        s.dynamicRange = c.range;
        s.dynamicDirty = true;
        BandFilter f (s);
        f.setSampleRate (48000.0f);
        std::vector<float> gains (128, c.offset), l (128, 0.0f), r (128, 0.0f);
        f.setGainBuffer (gains.data());
        f.processBuffer (l.data(), r.data(), 128);
        EXPECT_NEAR (levelDb (f, 2000.0), c.expected, 0.05);
    }
}

TEST (EqFilterSimpleTest, WhiteNoiseAtExtremeSettingsStaysFiniteAndBounded)
{
    const int types[] = { EqSetting::Bell, EqSetting::LowShelf, EqSetting::LowPass, EqSetting::HighShelf, EqSetting::HighPass,
                          EqSetting::Notch, EqSetting::BandPass, EqSetting::Tilt, EqSetting::AllPass };
    for (float fs : { 8000.0f, 44100.0f, 384000.0f })
        for (int type : types)
            for (int slope : { 0, 5 })
            {
                SCOPED_TRACE (testing::Message() << "fs " << fs << " type " << type << " slope " << slope);
                EqSetting band, detector;
                // The band starts at the low corner of each parameter (10 Hz, +36 dB, Q 0.025),
                // doubled in gain by gainScale 2. The detector starts at the high corner (30 kHz,
                // −36 dB, Q 40).
                setBand (band, type, 10.0f, 36.0f, 0.025f, slope);
                setBand (detector, type, 30000.0f, -36.0f, 40.0f, slope);
                band.gainScale = 2.0f;
                BandFilter f (band);
                DetectorFilter d (detector);
                f.setSampleRate (fs);
                d.setSampleRate (fs);

                // Every block jumps between the corners of the parameter range, so the coefficients glide.
                auto l = whiteNoise (1 << 15, 9), r = whiteNoise (1 << 15, 10);
                const auto detectorInput = whiteNoise (1 << 15, 11);
                float peak = 0.0f;
                // At 256 samples per block, the 32768 samples give 128 blocks. Even blocks take
                // the low corner and odd blocks the high one, each with changed set.
                for (size_t i = 0, block = 0; i < l.size(); i += 256, ++block)
                {
                    const bool odd = (block % 2) == 1;
                    band.frequency = odd ? 30000.0f : 10.0f;
                    band.q = odd ? 40.0f : 0.025f;
                    band.gain = odd ? -36.0f : 36.0f;
                    band.changed = true;
                    f.processBuffer (l.data() + i, r.data() + i, 256);
                    for (size_t j = i; j < i + 256; ++j)
                    {
                        // The detector runs sample by sample through process, with its right
                        // channel the negated left.
                        float x = detectorInput[j], y = -x;
                        d.process (x, y);
                        peak = std::max ({ peak, std::abs (l[j]), std::abs (r[j]), std::abs (x), std::abs (y) });
                    }
                }
                EXPECT_TRUE (std::isfinite (peak));
                EXPECT_LT (peak, 1.0e4f);
            }
}

TEST (EqFilterSimpleTest, LongRunsNearNyquistStayBounded)
{
    // 10 s of noise through the trapezoidal design at and above half the sample rate.
    struct Case { int type; float hz, fs; };
    // Each corner is at or above half the rate: 24 kHz at 48 kHz is exactly half, 30 kHz is above
    // it at 48 kHz and far above it at 8 kHz, and 4 kHz is exactly half of 8 kHz.
    const Case cases[] = { { EqSetting::LowPass, 24000.0f, 48000.0f }, { EqSetting::HighShelf, 30000.0f, 48000.0f },
                           { EqSetting::HighPass, 4000.0f, 8000.0f }, { EqSetting::Bell, 30000.0f, 8000.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.fs);
        EqSetting s;
        setBand (s, c.type, c.hz, 12.0f, 0.7071f, 1);
        DetectorFilter d (s);
        d.setSampleRate (c.fs);
        auto l = whiteNoise ((size_t) (10 * c.fs), 11), r = l;
        runBlocks (d, l, r, 512);
        float peak = 0.0f;
        // Only the second half of each run, the last 5 s, is checked, so start-up transients do
        // not count towards the peak.
        for (size_t i = l.size() / 2; i < l.size(); ++i)
            peak = std::max (peak, std::abs (l[i]));
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_LT (peak, 20.0f);
    }
}

//==============================================================================
TEST (EqFilterSimpleTest, SectionQsFollowTheSlopeTables)
{
    struct Case { int type, slope; bool crossover; float q; std::array<float, 8> expected; };
    // Each case lists every section's expected Q, with zeros past the last section. A slope-2
    // low-pass gives the three sixth-order Butterworth Qs, and with the crossover flag it gives
    // them again regardless of Q 5. The bell repeats its Q over six sections, and the notch keeps
    // Q 9 despite the flag. The shelf maps Q 40 through a line to about 3.94, slope 9 falls back
    // to one section, and slope 5 gives eight sections with the last one scaled by Q.
    const Case cases[] = {
        { EqSetting::LowPass, 2, false, 0.70710677f, { 0.51763809f, 0.70710677f, 1.9318517f } },
        { EqSetting::LowPass, 2, true, 5.0f, { 0.518f, 0.707f, 1.932f } },
        { EqSetting::Bell, 4, false, 3.0f, { 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f } },
        { EqSetting::Notch, 1, true, 9.0f, { 9.0f, 9.0f } },
        { EqSetting::HighShelf, 0, false, 40.0f, { 0.0823223293f * 40.0f + 0.648896098f } },
        { EqSetting::LowPass, 9, false, 2.0f, { 2.0f } },
        { EqSetting::HighPass, 5, false, 0.025f, { 0.50241929f, 0.52249861f, 0.566944f, 0.6468218f, 0.7881546f, 1.0606776f, 1.7224472f,
                                                   5.1011486f * (0.1f + 1.2727921f * 0.025f) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " slope " << c.slope << " q " << c.q);
        EqSetting s;
        setBand (s, c.type, 1000.0f, 0.0f, c.q, c.slope);
        s.useCrossoverQ = c.crossover;
        // Eight outputs cover the largest section count in the slope table, and all eight are
        // compared.
        float out[8];
        BandFilter::calculateQValuesForSetting (s, out, c.q);
        for (int j = 0; j < 8; ++j)
            EXPECT_NEAR (out[j], c.expected[(size_t) j], 1e-5f) << j;
    }
}

TEST (EqFilterSimpleTest, SteadyBlocksRoundOnlyWhereTheSamplesLeaveTheFilter)
{
    // A steady band runs its own block loop, or joins the section chain with the bands around it; in
    // both its sections hand each other doubles, and both give the same bits.
    struct Case
    {
        const char* name;
        int type, slope;
    };
    const Case cases[] = { { "bell, one section", EqSetting::Bell, 0 },
                           { "low shelf, three sections", EqSetting::LowShelf, 2 },
                           { "high-pass, eight sections", EqSetting::HighPass, 5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EqSetting own, chained;
        setBand (own, c.type, 700.0f, 9.0f, 2.0f, c.slope);
        setBand (chained, c.type, 700.0f, 9.0f, 2.0f, c.slope);
        BandFilter fo (own), fc (chained);
        fo.setSampleRate (48000.0f);
        fc.setSampleRate (48000.0f);

        // The first block takes the design; the second runs on it.
        auto left = whiteNoise (1500, 21), right = whiteNoise (1500, 22);
        auto chainLeft = left, chainRight = right;
        fo.processBuffer (left.data(), right.data(), 500);
        fc.processBuffer (chainLeft.data(), chainRight.data(), 500);
        ASSERT_TRUE (fo.isSteady() && fc.isSteady());

        // takeFixedSections fills pointers to fc's fixed sections and returns their count. The
        // value copies let runOneByOne produce the expected output without advancing the
        // originals, which then run in the chain.
        StereoSectionChain::Section* taken[BandFilter::maxSections];
        const int numSections = fc.takeFixedSections (taken);
        std::vector<StereoSectionChain::Section> copies;
        for (int j = 0; j < numSections; ++j)
            copies.push_back (*taken[j]);
        std::vector<float> expectedLeft (left.begin() + 500, left.end()), expectedRight (right.begin() + 500, right.end());
        runOneByOne (copies, false, expectedLeft, expectedRight);

        fo.processBuffer (left.data() + 500, right.data() + 500, 1000);
        StereoSectionChain chain;
        for (int j = 0; j < numSections; ++j)
            chain.add (*taken[j]);
        // The chain runs fc's own section objects, so their state carries on from the first block
        // rather than starting from copies.
        chain.process (chainLeft.data() + 500, chainRight.data() + 500, 1000);

        EXPECT_EQ (std::vector<float> (left.begin() + 500, left.end()), expectedLeft);
        EXPECT_EQ (std::vector<float> (right.begin() + 500, right.end()), expectedRight);
        EXPECT_EQ (left, chainLeft);
        EXPECT_EQ (right, chainRight);
    }
}

TEST (EqFilterSimpleTest, StereoBlocksMatchMonoBlocksBitForBit)
{
    // Both channels share one SIMD register in the stereo path; each must equal the scalar path.
    for (bool changeMidway : { false, true })
    {
        SCOPED_TRACE (changeMidway);
        EqSetting stereo, mono;
        setBand (stereo, EqSetting::LowShelf, 250.0f, 8.0f, 0.8f, 3);
        setBand (mono, EqSetting::LowShelf, 250.0f, 8.0f, 0.8f, 3);
        BandFilter fs (stereo), fm (mono);
        fs.setSampleRate (44100.0f);
        fm.setSampleRate (44100.0f);
        // Right is a copy of left, so both stereo lanes carry the mono run's samples and each must
        // equal it bit for bit.
        auto left = whiteNoise (2048, 12), right = left;
        auto single = left;
        for (size_t i = 0; i < left.size(); i += 256)
        {
            // At sample 1024, the start of the fifth block, both records move to 2500 Hz, so the
            // glide after a change is compared too.
            if (changeMidway && i == 1024)
                for (auto* s : { &stereo, &mono })
                {
                    s->frequency = 2500.0f;
                    s->changed = true;
                }
            fs.processBuffer (left.data() + i, right.data() + i, 256);
            fm.processBuffer (single.data() + i, 256);
        }
        EXPECT_EQ (left, single);
        EXPECT_EQ (right, single);
    }
}

TEST (EqFilterSimpleTest, DynamicBlocksGiveTheBitsOfTheSameSamplesOnePerBlock)
{
    // A block runs the pieces whose gain holds on that gain's design and the others on per-sample
    // coefficients; either way every sample must sound as it does alone in a block of its own
    // (which runs on exactly its own design), in stereo and in mono.
    struct Case
    {
        const char* what;
        std::vector<float> gains; ///< dB offsets, one per sample
    };
    // This builds the per-sample offsets from runs of (length, start), each run rising by slope
    // per sample. For example, {{3, -1}} with slope 0.5 gives -1, -0.5, 0.
    const auto gainsOf = [] (std::initializer_list<std::pair<int, float>> runs, float slope) {
        std::vector<float> v;
        for (const auto& [length, start] : runs)
            for (int i = 0; i < length; ++i)
                v.push_back (start + slope * (float) i);
        return v;
    };
    // The moving case climbs from -11 by 0.035 per sample to about -0.54 dB at its 300th sample.
    // The other cases change value only between runs, at uneven positions.
    const Case cases[] = {
        { "held throughout", gainsOf ({ { 300, -7.3f } }, 0.0f) },
        { "moving throughout", gainsOf ({ { 300, -11.0f } }, 0.035f) },
        { "held, moving, held at another gain, a piece that moves only in its last sample",
          gainsOf ({ { 64, -3.0f }, { 50, -3.0f }, { 80, -12.0f }, { 31, 0.0f }, { 1, -0.5f }, { 70, -0.5f } }, 0.0f) },
        { "held pieces that join in the middle of a piece", gainsOf ({ { 40, -2.0f }, { 100, -4.0f }, { 160, -4.5f } }, 0.0f) },
    };

    for (const auto& c : cases)
        for (bool stereo : { true, false })
        {
            SCOPED_TRACE (testing::Message() << c.what << (stereo ? ", stereo" : ", mono"));
            EqSetting wholeBand, sampleBand;
            for (auto* s : { &wholeBand, &sampleBand })
            {
                setBand (*s, EqSetting::LowShelf, 300.0f, 3.0f, 0.9f, 2);
                s->dynamicEnabled = true;
                s->dynamicRange = -12.0f;
                s->dynamicDirty = true;
            }
            BandFilter whole (wholeBand), perSample (sampleBand);
            for (auto* f : { &whole, &perSample })
                f->setSampleRate (48000.0f);

            const int n = (int) c.gains.size();
            auto left = whiteNoise ((size_t) n, 5), right = whiteNoise ((size_t) n, 6);
            auto oneLeft = left, oneRight = right;
            auto gains = c.gains;

            whole.setGainBuffer (gains.data());
            if (stereo)
                whole.processBuffer (left.data(), right.data(), n);
            else
                whole.processBuffer (left.data(), n);

            for (int i = 0; i < n; ++i)
            {
                // Offsetting the gain pointer by i gives each one-sample call the gain of exactly
                // its own sample.
                perSample.setGainBuffer (gains.data() + i);
                if (stereo)
                    perSample.processBuffer (oneLeft.data() + i, oneRight.data() + i, 1);
                else
                    perSample.processBuffer (oneLeft.data() + i, 1);
            }

            EXPECT_EQ (left, oneLeft);
            // In mono only left is processed, so right is compared only in the stereo runs.
            if (stereo)
            {
                EXPECT_EQ (right, oneRight);
            }
        }
}
