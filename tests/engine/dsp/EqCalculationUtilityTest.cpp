/*
 * Checks the fast approximations used in the EQ math against the exact library functions: fastLog2
 * and fastPow2 across a wide range of inputs, fastPow2 on inputs it cannot represent, and the
 * precalculated skew factor that maps a Q of 1 to the middle of the 0.025 to 40 range.
 */
#include "engine/dsp/EqCalculationUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (EqCalculationUtilityTest, FastLog2AndPow2StayCloseToTheExactFunctions)
{
    for (float x : { 0.001f, 0.1f, 0.5f, 1.0f, 1.5f, 3.0f, 10.0f, 440.0f, 30000.0f, 1.0e6f })
    {
        SCOPED_TRACE (x);
        EXPECT_NEAR (fastLog2 (x), std::log2 (x), 2e-4);
    }
    for (float p : { -20.0f, -3.3f, -1.0f, -0.25f, 0.0f, 0.5f, 1.0f, 2.99f, 12.0f })
    {
        SCOPED_TRACE (p);
        // The test compares a ratio, so the 1e-4 bound is relative. At p = 12 it allows about 0.4
        // on a result of 4096, and at -20 the bound shrinks with the result.
        EXPECT_NEAR (fastPow2 (p) / std::exp2 (p), 1.0, 1e-4);
    }
}

TEST (EqCalculationUtilityTest, FastPow2StaysFiniteAndPositiveOutsideItsRange)
{
    for (float p : { -1000.0f, -127.0f, 200.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (p);
        const float r = fastPow2 (p);
        EXPECT_TRUE (std::isfinite (r));
        EXPECT_GT (r, 0.0f);
    }
    EXPECT_LT (fastPow2 (-1000.0f), 1.2e-38f); // held at the smallest normal float
}

TEST (EqCalculationUtilityTest, SkewFactorPutsQOneAtTheMiddleOfTheRange)
{
    EXPECT_NEAR (EqCalculationUtility::SkewFactorPrecalculated, 0.18665241f, 1e-6f);
    EXPECT_NEAR (std::pow ((1.0 - 0.025) / (40.0 - 0.025), (double) EqCalculationUtility::SkewFactorPrecalculated), 0.5, 1e-6);
}
