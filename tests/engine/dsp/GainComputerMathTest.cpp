/*
 * Checks the gain computer's float math. log10 must equal the float rounding of a long double
 * log10 over a sweep of positive values, and must give exact integers on powers of ten. The block
 * forms of log10, fastLog2 and fastPow2 must produce, bit for bit, what their scalar forms give
 * for every element, across block lengths that leave different tails. They must also never write
 * past the block. Floats are compared by bit pattern through bitsOf, so NaN, signed zero and
 * one-ulp differences all count.
 */
#include "engine/dsp/EqCalculationUtility.h"
#include "engine/dsp/GainComputerMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    // memcpy reads the float's bits without breaking aliasing rules.
    std::memcpy (&b, &x, sizeof (b));
    return b;
}

/** Distance in floats between two finite values of one sign. */
std::int64_t ulpsBetween (float a, float b)
{
    // Same-sign finite floats order like their bit patterns, so the difference of the patterns
    // counts the floats between them.
    return std::abs ((std::int64_t) bitsOf (a) - (std::int64_t) bitsOf (b));
}

/** Positive values from far below the detectors' floor to far above any level, ten per octave,
    the powers of ten and a subnormal. */
std::vector<float> positiveValues()
{
    std::vector<float> values;
    // The geometric sweep runs from 1e-30 up to, but not including, 1e30.
    for (float x = 1.0e-30f; x < 1.0e30f; x *= 1.0717735f)
        values.push_back (x);
    for (int p = -12; p <= 12; ++p)
        values.push_back (std::pow (10.0f, (float) p));
    values.push_back (1.0f);
    values.push_back (std::nextafter (1.0f, 2.0f));
    values.push_back (std::nextafter (1.0f, 0.0f));
    values.push_back (std::numeric_limits<float>::denorm_min() * 3.0f);
    return values;
}
} // namespace

TEST (GainComputerMathTest, Log10IsCorrectlyRoundedAndExactOnPowersOfTen)
{
    for (float x : positiveValues())
    {
        const float mine = GainComputerMath::log10 (x);
        // The long double result rounded once to float serves as the correctly rounded reference.
        EXPECT_EQ (mine, (float) std::log10 ((long double) x)) << "x = " << x << ": not correctly rounded";
        // Separately bounds the distance from the library's float log10 to one ulp.
        EXPECT_LE (ulpsBetween (mine, std::log10 (x)), 1) << "x = " << x;
    }

    for (int p = -10; p <= 10; ++p)
        EXPECT_EQ (GainComputerMath::log10 ((float) std::pow (10.0, p)), (float) p) << "10^" << p;
}

TEST (GainComputerMathTest, BlockFormsGiveTheScalarBitsForEveryLengthAndInput)
{
    // Lengths around the vector widths (tails of 1 to 15), inputs across every branch of the
    // approximations: negative and positive exponents, clamps, NaN, zero and huge values.
    std::vector<float> inputs;
    for (int i = 0; i < 200; ++i)
        inputs.push_back (std::ldexp (1.0f + 0.0123f * (float) i, i % 61 - 30) * (i % 3 == 0 ? -1.0f : 1.0f));
    const float special[] = { 0.0f, -0.0f, 200.0f, -200.0f, 126.5f, -126.5f, std::numeric_limits<float>::quiet_NaN(), 3.0e38f, 1.0f, -1.0f };
    inputs.insert (inputs.begin(), std::begin (special), std::end (special));

    struct Case
    {
        const char* name;
        void (*block) (const float*, float*, int);
        float (*scalar) (float);
        bool positiveOnly;
    };
    const Case cases[] = {
        { "log10", &GainComputerMath::log10, [] (float x) { return GainComputerMath::log10 (x); }, true },
        { "fastLog2", &GainComputerMath::fastLog2, [] (float x) { return fastLog2 (x); }, true },
        { "fastPow2", &GainComputerMath::fastPow2, [] (float x) { return fastPow2 (x); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> in;
        for (float x : inputs)
            if (! c.positiveOnly || x > 0.0f)
                in.push_back (x);

        for (int n : { 1, 7, 8, 9, 15, 16, 17, 33, 64 })
        {
            SCOPED_TRACE (n);
            // The extra element holds -7 as a guard, re-checked after every block.
            std::vector<float> out ((size_t) n + 1, -7.0f);
            // Only whole blocks run: an input tail shorter than n is not used for that length.
            for (size_t start = 0; start + (size_t) n <= in.size(); start += (size_t) n)
            {
                c.block (in.data() + start, out.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (bitsOf (out[(size_t) i]), bitsOf (c.scalar (in[start + (size_t) i]))) << "input " << in[start + (size_t) i];
                ASSERT_EQ (out[(size_t) n], -7.0f) << "wrote past the block";
            }
        }
    }
}
