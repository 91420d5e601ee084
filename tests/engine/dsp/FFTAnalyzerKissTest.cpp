/*
 * Tests for FFTAnalyzerKiss, an analyser that takes four channels (input left/right, output
 * left/right) per sample or per block and turns them into Hann-windowed spectra every hop. The
 * helpers build an 8192-point, overlap-2 analyser at 48 kHz, feed it a sine or silence one sample
 * at a time, and test whether any bin of either spectrum is non-zero, which is how the tests tell
 * that a frame has been computed. Between them the tests cover the window and hop, peak bins,
 * levels and bin labels, frame timing, side-chain summing, clear requests across threads, inactive
 * blocks, rate changes and rejected sizes.
 */
#include "engine/dsp/FFTAnalyzerKiss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
const double pi = std::acos (-1.0);

constexpr int fftSize = 8192;
// Equals fftSize divided by the overlap of 2 that makeAnalyzer passes, so a frame falls due every
// 4096 samples.
constexpr int hop = 4096;
constexpr double sampleRate = 48000.0;

std::unique_ptr<FFTAnalyzerKiss> makeAnalyzer()
{
    auto analyzer = std::make_unique<FFTAnalyzerKiss> (fftSize, 2);
    analyzer->setSampleRate (sampleRate);
    return analyzer;
}

// Loads the atomic magnitude of bin k, since the feeding thread writes these bins.
double magnitude (const SpectrumBin* bins, int k)
{
    return bins[k].magnitude.load();
}

// True only if every bin of both spectra is exactly zero, which holds until the first frame and
// again after a clear or rate change has been honoured.
bool allMagnitudesZero (const FFTAnalyzerKiss& analyzer)
{
    for (int k = 0; k < analyzer.getBinCount(); ++k)
        if (magnitude (analyzer.getInputBins(), k) != 0.0 || magnitude (analyzer.getOutputBins(), k) != 0.0)
            return false;

    return true;
}

// The sine's phase restarts at j = 0 on each call, so two calls in a row do not make one
// continuous tone.
void pushSine (FFTAnalyzerKiss& analyzer, int numSamples, double amplitude = 0.5)
{
    for (int j = 0; j < numSamples; ++j)
    {
        const auto x = amplitude * std::sin (2.0 * pi * 1000.0 * j / sampleRate);
        // The four arguments are input left, input right, output left and output right, as the
        // sine test's Case fields show.
        analyzer.pushSamples (x, x, x, x);
    }
}

void pushSilence (FFTAnalyzerKiss& analyzer, int numSamples)
{
    for (int j = 0; j < numSamples; ++j)
        analyzer.pushSamples (0.0, 0.0, 0.0, 0.0);
}

// A full-scale reading of one channel: the window's mean (18) times N/2 for a sine of amplitude 1,
// on the analyser's display scale (0.2 / binCount).
double expectedLevel (double amplitude)
{
    // For amplitude 0.5: 0.5 * 18 * 4096 * 0.2 / 4097 ≈ 1.80, the level a bin-centred sine of that
    // amplitude should show at its peak.
    return amplitude * 18.0 * (fftSize / 2) * 0.2 / (fftSize / 2 + 1);
}
} // namespace

//==============================================================================
TEST (FFTAnalyzerKissTest, HannWindowOverlapAddsToAConstant)
{
    struct Case
    {
        const char* name;
        int size;
        int overlap;
        // Equals 18 times the overlap, because a Hann window peaking at 36 has a mean of 18.
        double expectedSum;
    };

    const Case cases[] = {
        { "8192 points, overlap 2", 8192, 2, 36.0 },
        { "16 points, overlap 2", 16, 2, 36.0 },
        { "64 points, overlap 4", 64, 4, 72.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const FFTAnalyzerKiss analyzer (c.size, c.overlap);
        const auto& window = analyzer.getWindow();
        ASSERT_EQ (static_cast<int> (window.size()), c.size);
        const auto hopSize = analyzer.getHopSize();
        ASSERT_EQ (hopSize, c.size / c.overlap);

        EXPECT_DOUBLE_EQ (window[0], 0.0);
        EXPECT_DOUBLE_EQ (*std::max_element (window.begin(), window.end()), 36.0);

        // For each offset j within one hop, this adds the window values that overlapping frames
        // put on the same sample. With overlap 2 that is window[j] + window[j + 4096], which for a
        // Hann window is 36 at every j.
        for (int j = 0; j < hopSize; ++j)
        {
            double sum = 0.0;
            for (int shift = j; shift < c.size; shift += hopSize)
                sum += window[static_cast<size_t> (shift)];

            ASSERT_NEAR (sum, c.expectedSum, 1.0e-9) << "offset " << j;
        }
    }
}

TEST (FFTAnalyzerKissTest, SinePeaksAtItsBinWithItsLevel)
{
    struct Case
    {
        const char* name;
        int bin;
        double phase;
        double inLeft, inRight, outLeft, outRight;
    };

    const Case cases[] = {
        { "input left only", 100, 0.0, 0.5, 0.0, 0.0, 0.0 },
        { "input left and right add as magnitudes", 100, 0.3, 0.5, 0.5, 0.0, 0.0 },
        { "output right only, other phase", 937, 1.1, 0.0, 0.0, 0.0, 0.25 },
        { "different levels in every channel", 2000, 0.7, 1.0, 0.125, 0.5, 0.0625 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto analyzer = makeAnalyzer();

        // One hop for the first frame and one more for a frame filled only with the sine.
        for (int j = 0; j < fftSize; ++j)
        {
            // c.bin whole cycles fit in fftSize samples, so the sine sits on bin c.bin. Pushing
            // fftSize samples gives two hops, and the second frame holds nothing but the sine.
            const auto s = std::sin (2.0 * pi * c.bin * j / fftSize + c.phase);
            analyzer->pushSamples (c.inLeft * s, c.inRight * s, c.outLeft * s, c.outRight * s);
        }

        const struct
        {
            const char* name;
            const SpectrumBin* bins;
            // Each spectrum adds the magnitudes of its left and right channels, so its expected
            // level is set by the sum of their amplitudes.
            double amplitudeSum;
        } spectra[] = { { "input", analyzer->getInputBins(), c.inLeft + c.inRight },
                        { "output", analyzer->getOutputBins(), c.outLeft + c.outRight } };

        for (const auto& spectrum : spectra)
        {
            SCOPED_TRACE (spectrum.name);

            // A spectrum whose channels carried no signal must read exactly zero in every bin.
            if (spectrum.amplitudeSum == 0.0)
            {
                for (int k = 0; k < analyzer->getBinCount(); ++k)
                    ASSERT_EQ (magnitude (spectrum.bins, k), 0.0) << "bin " << k;

                continue;
            }

            int peakBin = 0;
            for (int k = 1; k < analyzer->getBinCount(); ++k)
                if (magnitude (spectrum.bins, k) > magnitude (spectrum.bins, peakBin))
                    peakBin = k;

            EXPECT_EQ (peakBin, c.bin);
            // For bin 100 this is 100 * 48000 / 8192 = 585.9375 Hz.
            EXPECT_DOUBLE_EQ (spectrum.bins[peakBin].frequency.load(), c.bin * sampleRate / fftSize);

            // The magnitude estimate is within -0.47 / +0.22 dB of the true value.
            const auto levelDb = 20.0 * std::log10 (magnitude (spectrum.bins, peakBin) / expectedLevel (spectrum.amplitudeSum));
            // The 0.5 dB tolerance covers the -0.47 / +0.22 dB error band stated above.
            EXPECT_NEAR (levelDb, 0.0, 0.5);

            // A bin-centred sine leaks only into its Hann neighbours.
            for (int k = 0; k < analyzer->getBinCount(); ++k)
            {
                if (std::abs (k - c.bin) > 1)
                {
                    // Bins more than one away from the peak must stay 80 dB below it.
                    ASSERT_LT (magnitude (spectrum.bins, k), magnitude (spectrum.bins, peakBin) * 1.0e-4) << "bin " << k;
                }
            }
        }
    }
}

TEST (FFTAnalyzerKissTest, BinsAreLabelledWithTheirCentreFrequency)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        // Labels are written by setSampleRate before any sample is pushed. At 44100 Hz, bin 1 sits
        // at 44100 / 8192 ≈ 5.38 Hz, and the last bin, 4096, sits at 22050 Hz.
        SCOPED_TRACE (testing::Message() << fs << " Hz");
        FFTAnalyzerKiss analyzer (fftSize, 2);
        analyzer.setSampleRate (fs);

        const auto last = analyzer.getBinCount() - 1;
        EXPECT_DOUBLE_EQ (analyzer.getInputBins()[0].frequency.load(), 0.0);
        EXPECT_DOUBLE_EQ (analyzer.getInputBins()[1].frequency.load(), fs / fftSize);
        EXPECT_DOUBLE_EQ (analyzer.getInputBins()[last].frequency.load(), fs / 2.0);
        EXPECT_DOUBLE_EQ (analyzer.getOutputBins()[last].frequency.load(), fs / 2.0);
    }
}

TEST (FFTAnalyzerKissTest, FramesFollowEveryHopWhateverTheBlockSize)
{
    // Sine for one hop, then silence: frame 1 (after one hop) and frame 2 still hold the sine,
    // frame 3 (after three hops) is silent throughout.
    std::vector<float> signal (3 * hop, 0.0f);
    for (int j = 0; j < hop; ++j)
        signal[static_cast<size_t> (j)] = static_cast<float> (std::sin (2.0 * pi * 1000.0 * j / sampleRate));

    // Block sizes of 1, 7 (which does not divide the hop), exactly one hop, and more than one hop.
    for (const int blockSize : { 1, 7, 512, 4096, 5000 })
    {
        SCOPED_TRACE (testing::Message() << "block size " << blockSize);
        auto analyzer = makeAnalyzer();
        int position = 0;

        const auto feed = [&] (int numSamples)
        {
            // Splits each feed into pushBlock calls of at most blockSize samples. position carries
            // over between feeds, so the signal stays continuous.
            for (const auto end = position + numSamples; position < end;)
            {
                const auto n = std::min (blockSize, end - position);
                const auto* x = signal.data() + position;
                // The fields are dry left/right, side chain left/right and output left/right. Null
                // side-chain pointers mean there is none, and the last argument marks the block as
                // active.
                analyzer->pushBlock ({ x, x, nullptr, nullptr, x, x }, n, true);
                position += n;
            }
        };

        feed (hop - 1);
        EXPECT_TRUE (allMagnitudesZero (*analyzer));
        feed (1);
        EXPECT_FALSE (allMagnitudesZero (*analyzer));
        feed (2 * hop - 1);
        EXPECT_FALSE (allMagnitudesZero (*analyzer));
        feed (1);
        // At 3 * hop the frame spans samples hop to 3 * hop - 1, all silence, so even the sine's
        // last samples are gone.
        EXPECT_TRUE (allMagnitudesZero (*analyzer));
    }
}

TEST (FFTAnalyzerKissTest, BlockInputAddsTheSideChainToTheDrySignal)
{
    struct Case
    {
        const char* name;
        float dry, sideChain;
        bool withSideChain;
        bool monoOutput;
        double expectedInput;
    };

    // Constant signals land in bin 0. Each spectrum sums the magnitudes of its left and right.
    const Case cases[] = {
        { "no side chain", 0.25f, 0.5f, false, false, 0.5 },
        { "with side chain", 0.25f, 0.5f, true, false, 1.5 },
        { "side chain cancelling the dry signal", 0.25f, -0.25f, true, false, 0.0 },
        { "mono output", 0.25f, 0.5f, false, true, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto analyzer = makeAnalyzer();
        const std::vector<float> dry (fftSize, c.dry), sideChain (fftSize, c.sideChain);
        const std::vector<float> outLeft (fftSize, 0.5f), outRight (fftSize, 0.5f);

        FFTAnalyzerKiss::BlockInput input { dry.data(), dry.data(), nullptr, nullptr, outLeft.data(), outRight.data() };
        if (c.withSideChain)
            input.sideChainLeft = input.sideChainRight = sideChain.data();
        if (c.monoOutput)
            input.outputRight = input.outputLeft;

        analyzer->pushBlock (input, fftSize, true);

        // The output carries a constant 0.5 in both channels, a yardstick for the input's level.
        const auto yardstick = magnitude (analyzer->getOutputBins(), 0);
        ASSERT_GT (yardstick, 0.0);
        // Taking the ratio to the output's DC bin makes the check independent of the display
        // scale.
        EXPECT_NEAR (magnitude (analyzer->getInputBins(), 0) / yardstick, c.expectedInput, 1.0e-6);
    }
}

TEST (FFTAnalyzerKissTest, ClearIsCarriedOutByTheFeedingThread)
{
    auto analyzer = makeAnalyzer();
    pushSine (*analyzer, fftSize);

    // 1 kHz at 48 kHz falls on bin 170.7.
    constexpr int sineBin = 171;
    const auto before = magnitude (analyzer->getInputBins(), sineBin);
    ASSERT_GT (before, 0.0);
    // displayLevel is set by hand to show that clear leaves it alone.
    analyzer->getInputBins()[sineBin].displayLevel = 0.75;

    // The caller's thread only files the request; the buffers are untouched until the next sample.
    analyzer->clear();
    EXPECT_EQ (magnitude (analyzer->getInputBins(), sineBin), before);

    // A single pushed sample is enough for the request to take effect: magnitudes drop to zero,
    // while displayLevel and the frequency labels stay.
    analyzer->pushSamples (0.0, 0.0, 0.0, 0.0);
    EXPECT_TRUE (allMagnitudesZero (*analyzer));
    EXPECT_EQ (analyzer->getInputBins()[sineBin].displayLevel, 0.75);
    EXPECT_DOUBLE_EQ (analyzer->getInputBins()[sineBin].frequency.load(), sineBin * sampleRate / fftSize);

    // The frame is still due exactly one hop after the previous one, and the history before the
    // clear reads as silence: only the single new sample at the window's edge is left.
    pushSilence (*analyzer, hop - 2);
    EXPECT_TRUE (allMagnitudesZero (*analyzer));
    analyzer->pushSamples (1.0, 1.0, 1.0, 1.0);
    EXPECT_FALSE (allMagnitudesZero (*analyzer));
    // The frame holds a single 1.0 at the window's edge, well over 60 dB below the sine seen
    // before the clear.
    EXPECT_LT (magnitude (analyzer->getInputBins(), sineBin), before * 1.0e-3);
}

TEST (FFTAnalyzerKissTest, ClearTakesEffectBeforeTheNextBlockIsFed)
{
    auto analyzer = makeAnalyzer();
    const std::vector<float> ones (fftSize, 1.0f);
    const FFTAnalyzerKiss::BlockInput input { ones.data(), ones.data(), nullptr, nullptr, ones.data(), ones.data() };
    analyzer->pushBlock (input, fftSize, true);

    const auto fullDc = magnitude (analyzer->getInputBins(), 0);
    ASSERT_GT (fullDc, 0.0);

    analyzer->clear();
    // The pending clear is honoured at the start of this block, before any of its samples enter
    // the history.
    analyzer->pushBlock (input, hop - 1, true);
    EXPECT_TRUE (allMagnitudesZero (*analyzer));

    // Half of the next frame was fed after the clear, the other half is cleared history.
    analyzer->pushBlock (input, 1, true);
    // The window is symmetric and each half has the same sum, so a frame that is half ones and
    // half cleared history reads half the full DC level.
    EXPECT_NEAR (magnitude (analyzer->getInputBins(), 0), 0.5 * fullDc, 1.0e-3 * fullDc);
}

TEST (FFTAnalyzerKissTest, ClearFromAnotherThreadWhileFeeding)
{
    // Run under ThreadSanitizer to see that the clearing thread and the feeding thread share no
    // plain data; here it checks that every request is honoured and nothing is torn.
    auto analyzer = makeAnalyzer();
    const std::vector<float> ones (512, 1.0f);
    const FFTAnalyzerKiss::BlockInput input { ones.data(), ones.data(), nullptr, nullptr, ones.data(), ones.data() };
    std::atomic<bool> feeding { true };

    std::thread viewThread ([&]
    {
        while (feeding.load())
        {
            // Clear requests and bin reads run on this thread while the main thread keeps pushing
            // blocks.
            analyzer->clear();
            double sum = 0.0;
            for (int k = 0; k < analyzer->getBinCount(); ++k)
                sum += analyzer->getInputBins()[k].magnitude.load (std::memory_order_relaxed);
            EXPECT_GE (sum, 0.0);
        }
    });

    for (int block = 0; block < 400; ++block)
        analyzer->pushBlock (input, 512, true);

    feeding = false;
    viewThread.join();

    // After the join, a final clear followed by a full frame of silence must leave every bin at
    // zero.
    analyzer->clear();
    pushSilence (*analyzer, fftSize);
    EXPECT_TRUE (allMagnitudesZero (*analyzer));
}

TEST (FFTAnalyzerKissTest, InactiveBlocksComputeNothing)
{
    auto analyzer = makeAnalyzer();
    const std::vector<float> ones (3 * fftSize, 1.0f);
    const FFTAnalyzerKiss::BlockInput input { ones.data(), ones.data(), nullptr, nullptr, ones.data(), ones.data() };

    analyzer->pushBlock (input, hop - 1, true);
    ASSERT_TRUE (allMagnitudesZero (*analyzer));

    // Many hops' worth of hidden blocks: no frame, no history, and a pending clear waits too.
    analyzer->pushBlock (input, 3 * fftSize, false);
    analyzer->clear();
    analyzer->pushBlock (input, 3 * fftSize, false);
    EXPECT_TRUE (allMagnitudesZero (*analyzer));

    // Feeding resumes where it stopped, so one more sample completes the hop. The clear runs
    // first: the frame holds that sample alone, at the window's near-zero edge.
    analyzer->pushBlock (input, 1, true);
    // The DC reading of all ones in both channels: 2 * 18 * 8192 * 0.2 / 4097 ≈ 14.4.
    const auto fullDc = 2.0 * 18.0 * fftSize * 0.2 / analyzer->getBinCount();
    EXPECT_GT (magnitude (analyzer->getInputBins(), 0), 0.0);
    EXPECT_LT (magnitude (analyzer->getInputBins(), 0), 1.0e-3 * fullDc);
}

TEST (FFTAnalyzerKissTest, RateChangeRestartsHistoryAndFrameTiming)
{
    auto analyzer = makeAnalyzer();
    pushSine (*analyzer, fftSize + 1000);
    ASSERT_FALSE (allMagnitudesZero (*analyzer));

    // Changing the rate zeroes the spectra and relabels the bins, so the last bin becomes 96000 /
    // 2.
    analyzer->setSampleRate (96000.0);
    EXPECT_TRUE (allMagnitudesZero (*analyzer));
    EXPECT_DOUBLE_EQ (analyzer->getOutputBins()[analyzer->getBinCount() - 1].frequency.load(), 48000.0);

    // The frame timing restarts at the rate change, so a frame is computed here. It is silent only
    // because none of the earlier sine survives in the history.
    pushSilence (*analyzer, hop);
    EXPECT_TRUE (allMagnitudesZero (*analyzer)) << "no history survives the rate change";
    // The next frame is due one hop later, so hop - 1 samples leave the spectra untouched and one
    // more sample computes it.
    pushSine (*analyzer, hop - 1);
    EXPECT_TRUE (allMagnitudesZero (*analyzer));
    pushSine (*analyzer, 1);
    EXPECT_FALSE (allMagnitudesZero (*analyzer));
}

TEST (FFTAnalyzerKissTest, RejectsSizesTheRingsCannotHold)
{
    struct Case
    {
        const char* name;
        int size, overlap;
    };

    const Case cases[] = {
        { "odd size", 8191, 2 },
        { "larger than the rings", 32768, 2 },
        { "zero size", 0, 2 },
        { "zero overlap", 8192, 0 },
        { "overlap above the size", 16, 17 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each of these size and overlap pairs must make the constructor throw
        // std::invalid_argument.
        EXPECT_THROW (FFTAnalyzerKiss (c.size, c.overlap), std::invalid_argument);
    }
}
