/*
 * Checks two state-variable filter kernels, the trapezoidal StateVariableFilter and the
 * two-channel StateVariableFilterMultiChannelQuarl, against analog prototypes and against each
 * other. makeKernel fills a kernel's rate and gain fields, and update designs it for a frequency,
 * Q and shape. measuredDb runs an impulse through tick and reads the level at one frequency. The
 * trapezoidal kernel must match the prototype after the bilinear frequency warp, and the other
 * kernel must match it without the warp. Further tests cover exact pass-through, default and
 * degenerate designs, fallback shapes, stability past Nyquist, two-channel processing and
 * redesigning one object.
 */
#include "engine/dsp/EqCalculationUtility.h"
#include "engine/dsp/StateVariableFilter.h"
#include "engine/dsp/StateVariableFilterMultiChannelQuarl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>

namespace
{
constexpr double pi = 3.141592653589793;

using Trapezoidal = StateVariableFilter;
using Matched = StateVariableFilterMultiChannelQuarl<2>;

// Sets the fields update reads. amplitude is 10^(gain/40), the square root of the linear gain, so
// 12 dB gives about 1.995.
template <typename Kernel>
Kernel makeKernel (float fs, float gainDb)
{
    Kernel kernel;
    kernel.sampleRate = fs;
    kernel.invSampleRate = 1.0f / fs;
    kernel.amplitude = (float) std::pow (10.0, gainDb / 40.0);
    kernel.amplitudeRoot = std::sqrt (kernel.amplitude);
    kernel.gainDb = gainDb;
    return kernel;
}

/** Response at hz measured from the kernel's impulse response (the kernel really runs). */
template <typename Kernel>
double measuredDb (Kernel kernel, double hz, int length)
{
    // The kernel arrives as a copy, so resetting and running it leaves the caller's kernel alone,
    // and each measurement starts from reset state.
    kernel.resetState();
    const double w = 2.0 * pi * hz / kernel.sampleRate;
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
    {
        // tick works in place: x goes in as the impulse sample and comes back as the output.
        float x = n == 0 ? 1.0f : 0.0f;
        kernel.tick (x);
        // Summing each output times e^(-jwn) gives the DFT of the impulse response, truncated to
        // length samples, at hz.
        sum += (double) x * std::polar (1.0, -w * n);
    }
    // Relative to a unit impulse, so this is the gain in dB.
    return 20.0 * std::log10 (std::abs (sum));
}

/** The analog prototype of each shape at the normalised frequency w (1 = the set frequency). */
double analogDb (FLT_TYPE shape, double gainDb, double q, double w)
{
    // s = jw on a normalised scale where w = 1 is the set frequency.
    const std::complex<double> s (0.0, w);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double rootA = std::sqrt (A);
    const auto den = s * s + s / q + 1.0;
    std::complex<double> h;
    switch (shape)
    {
        // At w = 1 the bell gives (jA/q) / (j/(Aq)) = A², the full gain, so a 12 dB bell reads 12
        // dB there.
        case Bell: h = (s * s + s * A / q + 1.0) / (s * s + s / (A * q) + 1.0); break;
        // As w tends to 0 the low shelf tends to A * A / 1 = A², the full gain; at high w it tends
        // to A * s² / (A s²) = 1, 0 dB.
        case LowShelf: h = A * (s * s + rootA / q * s + A) / (A * s * s + rootA / q * s + 1.0); break;
        case HighShelf: h = A * (A * s * s + rootA / q * s + 1.0) / (s * s + rootA / q * s + A); break;
        case LowPass: h = 1.0 / den; break;
        case HighPass: h = s * s / den; break;
        case Notch: h = (s * s + 1.0) / den; break;
        case BandPass: h = (s / q) / den; break;
        case AllPass: h = (s * s - s / q + 1.0) / den; break;
        case Tilt:
        {
            // Tilt uses v = 10^(gain/20), the full linear gain, where the other shapes use its
            // square root A.
            const double v = std::pow (10.0, gainDb / 20.0), rootV = std::sqrt (v);
            h = (v * s * s + rootV / q * s + 1.0) / (s * s + rootV / q * s + v);
            break;
        }
        // Any other shape, Peak among them, counts as flat, 0 dB.
        default: h = 1.0; break;
    }
    return 20.0 * std::log10 (std::abs (h));
}

struct ShapeCase
{
    FLT_TYPE shape;
    float gainDb, q, hz, fs;
};

const ShapeCase shapeCases[] = {
    { Bell, 12.0f, 1.0f, 1000.0f, 48000.0f },
    { Bell, -18.0f, 4.0f, 300.0f, 44100.0f },
    { Bell, 6.0f, 0.3f, 5000.0f, 96000.0f },
    { LowShelf, 9.0f, 0.7071f, 200.0f, 48000.0f },
    { LowShelf, -12.0f, 1.5f, 2000.0f, 44100.0f },
    { HighShelf, 9.0f, 0.7071f, 3000.0f, 48000.0f },
    { HighShelf, -15.0f, 0.5f, 800.0f, 88200.0f },
    { LowPass, 0.0f, 0.7071f, 1000.0f, 48000.0f },
    { LowPass, 0.0f, 3.0f, 400.0f, 44100.0f },
    { HighPass, 0.0f, 0.7071f, 1000.0f, 48000.0f },
    { HighPass, 0.0f, 2.0f, 3000.0f, 96000.0f },
    { Notch, 0.0f, 2.0f, 1000.0f, 48000.0f },
    { BandPass, 0.0f, 1.0f, 1500.0f, 48000.0f },
    { AllPass, 0.0f, 0.7071f, 1000.0f, 44100.0f },
    { Tilt, 6.0f, 0.7071f, 1000.0f, 48000.0f },
    { Tilt, -9.0f, 0.5f, 700.0f, 44100.0f },
};

// Two octaves either side of the set frequency, from a quarter to four times it.
const double octaves[] = { -2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0 };

// A notch at its own frequency has no finite level to compare.
bool comparable (FLT_TYPE shape, double octave) { return ! (shape == Notch && octave == 0.0); }
} // namespace

//==============================================================================
TEST (StateVariableFilterTest, TrapezoidalFollowsPrewarpedAnalogPrototype)
{
    for (const auto& c : shapeCases)
    {
        auto kernel = makeKernel<Trapezoidal> (c.fs, c.gainDb);
        kernel.update (c.hz, c.q, c.shape);
        for (double octave : octaves)
        {
            const double hz = c.hz * std::exp2 (octave);
            if (hz >= 0.45 * c.fs || ! comparable (c.shape, octave))
                continue;
            SCOPED_TRACE (testing::Message() << "shape " << c.shape << " at " << c.hz << " Hz, fs " << c.fs << ", octave " << octave);
            // The bilinear transform maps the analog frequency tan(pi f / fs) / tan(pi f0 / fs) to f.
            const double w = std::tan (pi * hz / c.fs) / std::tan (pi * c.hz / c.fs);
            EXPECT_NEAR (measuredDb (kernel, hz, 1 << 15), analogDb (c.shape, c.gainDb, c.q, w), 0.01);
        }
    }
}

TEST (StateVariableFilterTest, MatchedFollowsAnalogPrototypeUpToNyquist)
{
    for (const auto& c : shapeCases)
    {
        auto kernel = makeKernel<Matched> (c.fs, c.gainDb);
        kernel.update (c.hz, c.q, c.shape);
        for (double octave : octaves)
        {
            const double hz = c.hz * std::exp2 (octave);
            if (hz >= 0.45 * c.fs || ! comparable (c.shape, octave))
                continue;
            SCOPED_TRACE (testing::Message() << "shape " << c.shape << " at " << c.hz << " Hz, fs " << c.fs << ", octave " << octave);
            // Close in the lower bands, within a quarter dB towards Nyquist.
            const double tolerance = hz < 0.05 * c.fs ? 0.05 : 0.25;
            // Unwarped: the prototype is evaluated at hz / c.hz itself.
            EXPECT_NEAR (measuredDb (kernel, hz, 1 << 15), analogDb (c.shape, c.gainDb, c.q, hz / c.hz), tolerance);
        }
    }
}

TEST (StateVariableFilterTest, MatchedKeepsItsShapeNearNyquistWhereTheTrapezoidalCramps)
{
    // A high shelf at 16 kHz, 48 kHz: the analog prototype is still far from its plateau at 20 kHz.
    auto matched = makeKernel<Matched> (48000.0f, 12.0f);
    matched.update (16000.0f, 0.7071f, HighShelf);
    // 20000 / 16000 = 1.25 on the normalised scale; only the matched kernel is measured, within
    // 0.75 dB.
    const double expected = analogDb (HighShelf, 12.0, 0.7071, 20000.0 / 16000.0);
    EXPECT_NEAR (measuredDb (matched, 20000.0, 1 << 14), expected, 0.75);
}

TEST (StateVariableFilterTest, ZeroDbBellPassesInputUnchangedInBothDesigns)
{
    auto trapezoidal = makeKernel<Trapezoidal> (48000.0f, 0.0f);
    auto matched = makeKernel<Matched> (48000.0f, 0.0f);
    trapezoidal.update (1000.0f, 2.0f, Bell);
    matched.update (1000.0f, 2.0f, Bell);

    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < 4096; ++i)
    {
        const float x = noise (random);
        // A gain of 0 gives A = 1, where the bell's numerator equals its denominator, and each
        // output must equal its input exactly, not just closely.
        float a = x, b = x;
        trapezoidal.tick (a);
        matched.tick (b);
        ASSERT_EQ (a, x);
        ASSERT_EQ (b, x);
    }
}

TEST (StateVariableFilterTest, DefaultCoefficientsAreTheDefaultDesign)
{
    // Neither kernel goes through makeKernel, so designed runs update with the rate and gain
    // fields a default-constructed kernel holds.
    Trapezoidal fresh, designed;
    designed.update (1000.0f, 0.70710677f, LowPass);
    EXPECT_EQ (fresh.a1, designed.a1);
    EXPECT_EQ (fresh.a2, designed.a2);
    EXPECT_EQ (fresh.a3, designed.a3);
    EXPECT_EQ (fresh.g, designed.g);
    EXPECT_EQ (fresh.k, designed.k);
    // Also pins the default a1 to a fixed value within 1e-7.
    EXPECT_NEAR (fresh.a1, 0.90415215, 1e-7);
}

TEST (StateVariableFilterTest, TrapezoidalAtZeroHertzFreezes)
{
    // Zero, a negative frequency and NaN must all give the same frozen design.
    for (float hz : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (hz);
        auto kernel = makeKernel<Trapezoidal> (48000.0f, 0.0f);
        kernel.update (hz, 0.7071f, LowPass);
        EXPECT_EQ (kernel.g, 0.0f);
        EXPECT_EQ (kernel.a1, 1.0);
        EXPECT_EQ (kernel.a2, 0.0);
        EXPECT_EQ (kernel.a3, 0.0);
    }
}

TEST (StateVariableFilterTest, MatchedPeakAndUnknownShapesUseTheTrapezoidalDesign)
{
    // Peak and the out-of-range values 10 and 42 are cast to FLT_TYPE; for each, the matched
    // kernel must give the trapezoidal coefficients bit for bit.
    for (int shape : { (int) Peak, 10, 42 })
    {
        SCOPED_TRACE (shape);
        auto trapezoidal = makeKernel<Trapezoidal> (44100.0f, 3.0f);
        auto matched = makeKernel<Matched> (44100.0f, 3.0f);
        trapezoidal.update (2500.0f, 1.3f, (FLT_TYPE) shape);
        matched.update (2500.0f, 1.3f, (FLT_TYPE) shape);
        EXPECT_EQ (matched.g, trapezoidal.g);
        EXPECT_EQ (matched.k, trapezoidal.k);
        EXPECT_EQ (matched.a1, trapezoidal.a1);
        EXPECT_EQ (matched.m0, trapezoidal.m0);
        EXPECT_EQ (matched.m1, trapezoidal.m1);
        EXPECT_EQ (matched.m2, trapezoidal.m2);
    }
}

TEST (StateVariableFilterTest, AllPassIsFlatInBothDesigns)
{
    auto trapezoidal = makeKernel<Trapezoidal> (48000.0f, 0.0f);
    auto matched = makeKernel<Matched> (48000.0f, 0.0f);
    trapezoidal.update (3000.0f, 0.9f, AllPass);
    matched.update (3000.0f, 0.9f, AllPass);
    for (double hz : { 50.0, 700.0, 3000.0, 9000.0, 20000.0 })
    {
        SCOPED_TRACE (hz);
        // An all-pass has unit magnitude everywhere, so both designs must read 0 dB within 1e-4 dB
        // below, at and above 3000 Hz.
        EXPECT_NEAR (measuredDb (trapezoidal, hz, 1 << 14), 0.0, 1e-4);
        EXPECT_NEAR (measuredDb (matched, hz, 1 << 14), 0.0, 1e-4);
    }
}

TEST (StateVariableFilterTest, BothChannelsAtOnceMatchOneChannelAtATime)
{
    auto together = makeKernel<Matched> (44100.0f, 7.0f);
    together.update (800.0f, 3.0f, Bell);
    // The copy is made after update, so both objects carry the same design and state.
    auto alone = together;

    std::mt19937 random (2);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < 4096; ++i)
    {
        float both[2] = { noise (random), noise (random) };
        float left = both[0], right = both[1];
        // tickAllChannels must give the same results, bit for bit, as tickOneChannel on channels 0
        // and 1, so the two channels' states must not mix.
        together.tickAllChannels (both);
        alone.tickOneChannel (left, 0);
        alone.tickOneChannel (right, 1);
        ASSERT_EQ (both[0], left);
        ASSERT_EQ (both[1], right);
    }
}

TEST (StateVariableFilterTest, TrapezoidalStaysStableAtAndAboveNyquist)
{
    struct Case { float hz, fs; FLT_TYPE shape; };
    // Frequencies at or above half the rate, some above the rate itself, such as 30000 Hz at 8
    // kHz.
    const Case cases[] = { { 24000.0f, 48000.0f, LowPass }, { 30000.0f, 48000.0f, HighShelf }, { 4000.0f, 8000.0f, HighPass },
                           { 30000.0f, 8000.0f, LowShelf }, { 22050.0f, 44100.0f, Bell }, { 30000.0f, 44100.0f, Tilt } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.fs << ", shape " << c.shape);
        auto kernel = makeKernel<Trapezoidal> (c.fs, 12.0f);
        kernel.update (c.hz, 0.7071f, c.shape);
        // A positive g means these frequencies get a design rather than the frozen one the
        // zero-hertz case gives.
        EXPECT_GT (kernel.g, 0.0f);

        std::mt19937 random (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        float peak = 0.0f;
        // Twenty seconds of noise bounded by 1; the peak must stay under 100, well above the
        // roughly fourfold reach of a 12 dB gain.
        for (int i = 0; i < 20 * (int) c.fs; ++i)
        {
            float x = noise (random);
            kernel.tick (x);
            peak = std::max (peak, std::abs (x));
        }
        EXPECT_LT (peak, 100.0f);
    }
}

TEST (StateVariableFilterTest, MatchedRedesignOfOneKernelEqualsAFreshDesign)
{
    // One kernel keeps the parts of its last design that the next one shares; whatever changes in
    // between (gain, frequency, rate, shape), each design must be exactly a fresh kernel's.
    struct Step { float fs, gainDb, hz, q; FLT_TYPE shape; };
    // Consecutive steps change one or a few of Q, gain, shape, frequency and rate, and the last
    // two design at 0 Hz and at -0 dB.
    const Step steps[] = { { 48000.0f, 6.0f, 1000.0f, 0.7f, HighShelf }, { 48000.0f, 6.0f, 1000.0f, 2.0f, HighShelf },
                           { 48000.0f, -3.0f, 1000.0f, 2.0f, LowShelf }, { 48000.0f, -3.0f, 250.0f, 2.0f, LowShelf },
                           { 96000.0f, -3.0f, 250.0f, 2.0f, LowShelf },  { 96000.0f, -3.0f, 250.0f, 4.0f, Bell },
                           { 96000.0f, 12.0f, 250.0f, 4.0f, HighShelf }, { 44100.0f, 12.0f, 30000.0f, 1.0f, Tilt },
                           { 44100.0f, 0.0f, 0.0f, 1.0f, HighShelf },    { 44100.0f, -0.0f, 100.0f, 1.0f, HighShelf } };

    Matched reused;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (testing::Message() << s.fs << " Hz rate, " << s.gainDb << " dB, " << s.hz << " Hz, shape " << (int) s.shape);
        Matched fresh = makeKernel<Matched> (s.fs, s.gainDb);
        fresh.update (s.hz, s.q, s.shape);

        // Writes the same fields makeKernel would, copying amplitude from fresh, so the objects
        // differ only in the design they held before.
        reused.sampleRate = s.fs;
        reused.invSampleRate = 1.0f / s.fs;
        reused.amplitude = fresh.amplitude;
        reused.amplitudeRoot = fresh.amplitudeRoot;
        reused.gainDb = s.gainDb;
        reused.update (s.hz, s.q, s.shape);

        // EXPECT_EQ on floats is exact, though it counts 0 and -0 as equal.
        EXPECT_EQ (reused.g, fresh.g);
        EXPECT_EQ (reused.k, fresh.k);
        EXPECT_EQ (reused.a1, fresh.a1);
        EXPECT_EQ (reused.m0, fresh.m0);
        EXPECT_EQ (reused.m1, fresh.m1);
        EXPECT_EQ (reused.m2, fresh.m2);
    }
}
