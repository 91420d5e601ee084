/*
 * Checks MeanSquareWindow, which returns after each sample the mean of the squares of the last
 * length samples, with samples not yet seen counting as zeros. The cases cover full and
 * half-filled windows, long runs, zero length and setLength. Further tests require an exact return
 * to zero after silence and no drift on a quiet signal.
 */
#include "engine/dsp/MeanSquareWindow.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST (MeanSquareWindowTest, AveragesTheSquaresOfTheLastLengthSamples)
{
    struct Case
    {
        const char* name;
        std::uint64_t length;
        float level;
        int numSamples;
        double expected;
    };

    const Case cases[] = {
        { "full window", 100, 0.5f, 100, 0.25 },
        { "half filled: missing samples count as silence", 100, 0.5f, 50, 0.125 },
        { "many windows long", 19200, -0.25f, 100000, 0.0625 },
        { "one sample", 1, 3.0f, 5, 9.0 },
        { "zero length acts as one sample", 0, 3.0f, 5, 9.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeanSquareWindow window (c.length);
        float result = 0.0f;
        for (int j = 0; j < c.numSamples; ++j)
            result = window.processSample (c.level);

        // A relative tolerance of one part per million of the expected mean.
        EXPECT_NEAR (result, c.expected, 1.0e-6 * c.expected);
    }
}

TEST (MeanSquareWindowTest, SilenceReadsExactlyZeroOneWindowLater)
{
    MeanSquareWindow window (480);
    for (int j = 0; j < 1000; ++j)
        window.processSample (j % 3 == 0 ? 0.7f : -0.1f);

    // 479 zeros leave one non-zero sample in the 480-sample window; the 480th flushes it, and the
    // reading must then be exactly 0, with no residue left in the running sum.
    for (int j = 0; j < 479; ++j)
        ASSERT_GT (window.processSample (0.0f), 0.0f) << "sample " << j;

    EXPECT_EQ (window.processSample (0.0f), 0.0f);
}

TEST (MeanSquareWindowTest, SetLengthStartsFromSilence)
{
    MeanSquareWindow window (10);
    for (int j = 0; j < 10; ++j)
        window.processSample (1.0f);

    window.setLength (4);
    EXPECT_EQ (window.getLength(), 4u);
    // After setLength (4), one sample of 1 gives 1 / 4, so the earlier ten samples are gone.
    EXPECT_FLOAT_EQ (window.processSample (1.0f), 0.25f);
}

TEST (MeanSquareWindowTest, QuietSignalKeepsItsLevelOverLongRuns)
{
    // A 50 ms window at 48 kHz on a steady -80 dB signal, for about ten minutes of samples: the
    // running sum must not drift away from the level (which would read it as silence).
    MeanSquareWindow window (2400);
    float result = 0.0f;
    for (int j = 0; j < 30'000'000; ++j)
        result = window.processSample (1.0e-4f);

    // (1e-4)² = 1e-8; the tolerance is 1% of that after 30 million samples.
    EXPECT_NEAR (result, 1.0e-8, 1.0e-10);
}
