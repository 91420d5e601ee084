/*
 * Checks that an AnalyzerSet starts at 44.1 kHz with an 8192-point analyser that hops half a frame
 * and has its top bin at Nyquist. It also checks that setSampleRate relabels the bins and restarts
 * the analyser's sample history.
 */
#include "engine/dsp/AnalyzerSet.h"

#include <gtest/gtest.h>

TEST (AnalyzerSetTest, StartsAt44100WithAnEightKiloPointAnalyser)
{
    const AnalyzerSet set;
    EXPECT_EQ (set.getSampleRate(), 44100.0f);

    const auto& analyzer = set.getAnalyzer();
    EXPECT_EQ (analyzer.getFftSize(), 8192);
    EXPECT_EQ (analyzer.getHopSize(), 4096);
    EXPECT_EQ (analyzer.getBinCount(), 4097);
    EXPECT_DOUBLE_EQ (analyzer.getInputBins()[4096].frequency.load(), 22050.0);
}

TEST (AnalyzerSetTest, RateChangeReachesTheAnalyser)
{
    AnalyzerSet set;
    // A full-scale sample is pushed before the rate change, so it would show in the next frame if
    // the history were kept.
    set.getAnalyzer().pushSamples (1.0, 1.0, 1.0, 1.0);

    set.setSampleRate (1000.0f);
    EXPECT_EQ (set.getSampleRate(), 1000.0f);
    EXPECT_DOUBLE_EQ (set.getAnalyzer().getOutputBins()[4096].frequency.load(), 500.0);

    // The history restarts: a full hop of silence makes a silent frame.
    for (int j = 0; j < 4096; ++j)
        set.getAnalyzer().pushSamples (0.0, 0.0, 0.0, 0.0);

    for (int k = 0; k < set.getAnalyzer().getBinCount(); ++k)
        ASSERT_EQ (set.getAnalyzer().getInputBins()[k].magnitude.load(), 0.0) << "bin " << k;
}
